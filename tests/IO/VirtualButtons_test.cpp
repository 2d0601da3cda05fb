/*
 * Checks the table of on-screen buttons: how a pointer over one turns into a key or mouse button,
 * and how the table is loaded from an options file, drawn and saved. Add() fills a free record by
 * hand, Button() supplies a mouse event, and Frame() carries it through the pointer slots to the
 * input state that the checks read. Coordinate changes and drawing go through
 * g_virtualButtonServices, a global that tests fill with lambdas and put back at their end.
 */
#include "Buffer/Buffer_Class.h"
#include "Code/Code_Constant.h"
#include "Graphics_API/Graphics_Batch.h"
#include "IO/IO_ViewMouseMap.h"
#include "IO/InputTestSupport.h"
#include "IO/IO_VirtualButtons.h"
#include "Run/Run_VirtualButtonSave.h"
#include "IO/IO_IniFile.h"

#include <cstring>
#include <vector>

namespace VirtualButtonsTests {

class VirtualButtonsTest : public InputTest {
protected:
    // Takes the record that VirtualButton_FindFree gives and marks it in use, so the next call
    // gets another. Tests rely on the order: the first Add() is record 0, the second record 1. The
    // right and bottom edges lie just outside the button.
    static VirtualButton* Add(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t key,
                              int32_t mouseButton = 0)
    {
        VirtualButton* b = VirtualButton_FindFree();
        // EXPECT and not ASSERT, because ASSERT_NE leaves with a plain return and this function
        // has to return a value.
        EXPECT_NE(b, nullptr);
        b->flags = VIRTUAL_BUTTON_IN_USE;
        b->left = left;
        b->top = top;
        b->right = right;
        b->bottom = bottom;
        // Width and height repeat what the edges say, so they have to be derived from them here.
        b->width = right - left;
        b->height = bottom - top;
        b->key = key;
        b->mouseButton = mouseButton;
        return b;
    }
    // One frame as the main loop runs it: the pointer slots, then the step.
    static void Frame()
    {
        // Each step works on what the one before it left: the messages fill the slots, and the
        // copied slots feed the update.
        Host_PumpMessages();
        PointerSlots_Copy();
        Input_Update();
    }
};

TEST_F(VirtualButtonsTest, TouchedKeyIsPressedThenHeldThenReleased)
{
    ASSERT_TRUE(VirtualButtons_Exist());
    EXPECT_EQ(VirtualButtons_Count(), VIRTUAL_BUTTON_COUNT);
    EXPECT_EQ(VirtualButton_Get(77)->index, 77);
    Add(0, 0, 50, 50, 0x41);
    struct Expect {
        int32_t pressed, down, released;
    };
    // One row for each frame. A press shows as pressed for one frame and as down only from the
    // next, and in the release frame down is 0 already.
    const Expect expected[] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // y 49 is still inside a button whose bottom is 50.
    Button(SDL_BUTTON_LEFT, true, 10, 49);
    for (int frame = 0; frame < 5; ++frame) {
        // Released ahead of the fourth frame, so frames 1 and 2 run without a new event and must
        // keep the key down.
        if (frame == 3)
            Button(SDL_BUTTON_LEFT, false, 10, 49);
        Frame();
        EXPECT_EQ(Input_KeyPressed(0x41), expected[frame].pressed) << "frame " << frame;
        EXPECT_EQ(Input_KeyDown(0x41), expected[frame].down) << "frame " << frame;
        EXPECT_EQ(Input_KeyReleased(0x41), expected[frame].released) << "frame " << frame;
    }
    EXPECT_EQ(g_gameInput.pointers[0].flags, 0u); // read once, then cleared
}

// If states wrapped at 32, button 40 would share a place with 8 (40 - 32) and 100 with 4 (100 -
// 96). Both of those are 'A' buttons, so the checks that 'A' stays 0 would show it.
TEST_F(VirtualButtonsTest, ButtonsPast31KeepTheirOwnState)
{
    // Buttons 0 to 39 far away; 40 and 100 under the pointer.
    for (int i = 0; i < 40; ++i)
        Add(1000, 1000, 1001, 1001, 'A');
    Add(0, 0, 20, 20, 'B');
    for (int i = 41; i < 100; ++i)
        Add(1000, 1000, 1001, 1001, 'A');
    Add(0, 0, 20, 20, 0, 2); // no key: the right mouse button
    // Confirms that records were handed out in order, since the test is about these particular
    // indexes.
    ASSERT_EQ(VirtualButton_Get(100)->mouseButton, 2);
    Button(SDL_BUTTON_LEFT, true, 5, 5);
    Frame();
    EXPECT_EQ(Input_KeyPressed('B'), 1);
    EXPECT_EQ(Input_MouseButtonPressed(2, 0), 1);
    EXPECT_EQ(Input_KeyPressed('A'), 0);
    Frame();
    EXPECT_EQ(Input_KeyDown('B'), 1);
    EXPECT_EQ(Input_MouseButtonDown(2, 0), 1);
    Button(SDL_BUTTON_LEFT, false, 5, 5);
    Frame();
    EXPECT_EQ(Input_KeyReleased('B'), 1);
    EXPECT_EQ(Input_MouseButtonReleased(2, 0), 1);
    EXPECT_EQ(Input_KeyReleased('A'), 0);
}

TEST_F(VirtualButtonsTest, WindowToGuiTransformPlacesThePointer)
{
    // Static, so that the lambda below can use it without capturing anything.
    static Matrix4 half;
    Matrix_BuildScaling(&half, 0.5f, 0.5f, 1.0f);
    g_virtualButtonServices.windowToGui = [](Matrix4* out) { *out = half; };
    Add(50, 50, 60, 60, 'C');
    Button(SDL_BUTTON_LEFT, true, 110, 119); // (55, 59.5) in GUI coordinates
    Frame();
    EXPECT_EQ(Input_KeyPressed('C'), 1);
    Button(SDL_BUTTON_LEFT, false, 110, 119);
    Button(SDL_BUTTON_LEFT, true, 120, 100); // (60, 50): the right edge is outside
    // The release and the new press fall into one frame. 120 * 0.5 = 60 is not below the right
    // edge of 60, so the new press misses the button and the key is let go.
    Frame();
    EXPECT_EQ(Input_KeyReleased('C'), 1);
    g_virtualButtonServices = VirtualButtonServices{};
}

TEST_F(VirtualButtonsTest, FreeDeleteAndClearAll)
{
    VirtualButton* first = Add(0, 0, 1, 1, 'A');
    Add(0, 0, 1, 1, 'A');
    // The lowest free record comes first: 2 after two adds, and 0 again once it is deleted, though
    // 2 is still free.
    EXPECT_EQ(VirtualButton_FindFree()->index, 2);
    VirtualButton_Delete(0);
    EXPECT_EQ(VirtualButton_FindFree(), first);
    // Indexes on either side of the table must be ignored.
    VirtualButton_Delete(-1);
    VirtualButton_Delete(128);
    VirtualButtons_ClearAll();
    EXPECT_EQ(VirtualButton_Get(1)->flags, 0);
    // From here on there is no table, and the calls below have to cope with that.
    VirtualButtons_Free();
    EXPECT_EQ(VirtualButton_FindFree(), nullptr);
    VirtualButtons_ClearAll();
    VirtualButtons_Update();
    VirtualButtons_Draw();
}

TEST_F(VirtualButtonsTest, OptionsFileButtons)
{
    // Comes before the load, because the options text names its keys and buttons by constants such
    // as VK_LEFT.
    Constants_Init();
    IniFile ini;
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=5\nTEXTURE=pad.png\n"
                       "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=1\nV=2\nKEY=VK_LEFT\n"
                       "[IO_BUTTON_1]\nKEY=Z\nBUTTON=MB_RIGHT\n"
                       "[IO_BUTTON_2]\nKEY=MB_LEFT\nBUTTON=MB_MIDDLE\n"
                       "[IO_BUTTON_3]\nBUTTON=2\n"
                       "[IO_BUTTON_4]\nKEY=VK_NOSUCHKEY\n");
    VirtualButtons_Load(ini);
    // A mouse button's name under KEY gives no key (button 2), a bare number under BUTTON gives no
    // mouse button (button 3), and an unknown name gives 0 (button 4). Such a record is still put
    // in use.
    const struct {
        int32_t key, mouseButton;
    } expected[] = {{37, 0}, {'Z', 2}, {0, 3}, {0, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        const VirtualButton* b = VirtualButton_Get(i);
        EXPECT_EQ(b->flags, VIRTUAL_BUTTON_IN_USE) << i;
        EXPECT_EQ(b->key, expected[i].key) << i;
        EXPECT_EQ(b->mouseButton, expected[i].mouseButton) << i;
    }
    const VirtualButton* b = VirtualButton_Get(0);
    // The edges are worked out from position and size: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(b->right, 40);
    EXPECT_EQ(b->bottom, 60);
    EXPECT_EQ(b->u, 1);
    EXPECT_STREQ(VirtualButtons_TextureName(), "pad.png");
    EXPECT_EQ(VirtualButton_Get(5)->flags, 0);

    // Before the table exists (the first start of a run) nothing is added,
    // and a huge count ends as soon as no record is free.
    VirtualButtons_Free();
    VirtualButtons_Load(ini);
    VirtualButtons_Create();
    ini = IniFile{};
    ini.OpenFromString("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2000000000\n");
    VirtualButtons_Load(ini);
    // With no record free, the load has filled the whole table before it stopped.
    EXPECT_EQ(VirtualButton_FindFree(), nullptr);
}

// The vertices of the latest draw, kept in a global because the drawing lambda captures nothing.
std::vector<VertexPosColourUV> g_drawn;

TEST_F(VirtualButtonsTest, DrawnButtonsScaleFromGuiToTheDrawnArea)
{
    Add(10, 20, 60, 70, 'A')->flags |= VIRTUAL_BUTTON_DRAWN;
    Add(0, 0, 5, 5, 'A'); // not drawn
    // The assignment drops the in-use flag, yet the button must still be drawn: the drawn flag is
    // enough by itself.
    Add(0, 0, 320, 240, 'A')->flags = VIRTUAL_BUTTON_DRAWN;
    VirtualButtons_Draw(); // no overlay to draw with: nothing
    g_virtualButtonServices.drawScreenTriangles = [](const VertexPosColourUV* vertices, int32_t count) {
        // Each call replaces the vertices of the last one, so the 12 counted below, 6 for each of
        // two buttons, show that both came in one call.
        g_drawn.assign(vertices, vertices + count);
    };
    g_virtualButtonServices.guiSize = [](int32_t* width, int32_t* height) {
        *width = 320;
        *height = 240;
    };
    // A 640 x 480 application surface kept at its aspect in a 700 x 480
    // screen: the drawn area starts 30 pixels in.
    g_deviceState.screen = Size32{700, 480};
    g_deviceState.keepAspect = true;
    g_applicationSurfaceView = ApplicationSurfaceView{640, 480, true, 1.0f, 1.0f};
    VirtualButtons_Draw();
    ASSERT_EQ(g_drawn.size(), 12u);
    // 320 x 240 onto 640 x 480 is a scale of 2, so x 10 becomes 10 * 2 + 30 = 50 and y 20 becomes
    // 40. The corners run top left, top right, bottom right, then bottom right, bottom left, top
    // left.
    const float first[6][2] = {{50, 40}, {150, 40}, {150, 140}, {150, 140}, {50, 140}, {50, 40}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(g_drawn[i].x, first[i][0]) << i;
        EXPECT_FLOAT_EQ(g_drawn[i].y, first[i][1]) << i;
        EXPECT_FLOAT_EQ(g_drawn[i].z, 0.5f);
        EXPECT_EQ(g_drawn[i].colour, 0xFFFFFFFFu);
    }
    EXPECT_FLOAT_EQ(g_drawn[8].x, 670.0f); // the drawn area's right edge
    EXPECT_FLOAT_EQ(g_drawn[8].y, 480.0f);

    // The GUI size of a side not set is the screen's.
    g_virtualButtonServices.guiSize = [](int32_t* width, int32_t* height) {
        *width = -1;
        *height = 240;
    };
    VirtualButtons_Draw();
    // Vertex 1 is the first button's top right corner, at GUI x 60. The screen's 700 now serves as
    // GUI width, which gives about 84.86.
    EXPECT_FLOAT_EQ(g_drawn[1].x, 60.0f / 700.0f * 640.0f + 30.0f);
    g_applicationSurfaceView = ApplicationSurfaceView{};
    g_virtualButtonServices = VirtualButtonServices{};
}

TEST_F(VirtualButtonsTest, SavedTableRoundTripsAndBadBlocksChangeNothing)
{
    VirtualButton* b = Add(1, 2, 3, 4, 'K', 3);
    b->u = -7;
    b->flags |= VIRTUAL_BUTTON_DRAWN;
    IBuffer saved(16, BUFFER_GROW, 1);
    VirtualButtons_Save(&saved);
    // Two 32-bit values lead the block, a format number and the record count, and 44 bytes follow
    // for each record.
    EXPECT_EQ(saved.GetUsedSize(), 8 + VIRTUAL_BUTTON_COUNT * 44);

    VirtualButtons_ClearAll();
    // Saving leaves the position at the end, so the block is rewound before it is read.
    saved.Seek(0, 0);
    ASSERT_TRUE(VirtualButtons_LoadSaved(&saved));
    const VirtualButton* back = VirtualButton_Get(0);
    EXPECT_EQ(back->flags, VIRTUAL_BUTTON_IN_USE | VIRTUAL_BUTTON_DRAWN);
    EXPECT_EQ(back->u, -7);
    EXPECT_EQ(back->key, 'K');
    EXPECT_EQ(back->mouseButton, 3);
    EXPECT_EQ(VirtualButton_Get(5)->index, 5);

    // Builds a block from pairs of type and value, rewound for reading. The caller owns the buffer
    // and deletes it.
    auto block = [](std::initializer_list<std::pair<int32_t, int32_t>> values) {
        auto* buffer = new IBuffer(16, BUFFER_GROW, 1);
        for (auto [type, value] : values) {
            RValue v;
            ValueMakeReal(v, value);
            buffer->Write(type, &v);
        }
        buffer->Seek(0, 0);
        return buffer;
    };
    VirtualButtons_ClearAll();
    // A marked record, to show afterwards that a refused block left the table as it was.
    Add(9, 9, 9, 9, 'Q');
    IBuffer* wrongFormat = block({{BUFFER_S32, 852}, {BUFFER_S32, 0}});
    IBuffer* tooMany = block({{BUFFER_S32, 851}, {BUFFER_S32, 129}});
    IBuffer* negative = block({{BUFFER_S32, 851}, {BUFFER_S32, -1}});
    // The header promises 2 records, but just two 16-bit values follow. The load must fail without
    // leaving a half-read table behind.
    IBuffer* shortBlock = block({{BUFFER_S32, 851}, {BUFFER_S32, 2}, {BUFFER_S16, 1}, {BUFFER_S16, 0}});
    for (IBuffer* bad : {wrongFormat, tooMany, negative, shortBlock}) {
        EXPECT_FALSE(VirtualButtons_LoadSaved(bad));
        EXPECT_EQ(VirtualButton_Get(0)->key, 'Q');
        EXPECT_EQ(VirtualButtons_Count(), VIRTUAL_BUTTON_COUNT);
        delete bad;
    }
    // A count of 0 is valid and the table takes it over, so afterwards there is no record to hand
    // out.
    IBuffer* fewer = block({{BUFFER_S32, 851}, {BUFFER_S32, 0}});
    EXPECT_TRUE(VirtualButtons_LoadSaved(fewer));
    EXPECT_EQ(VirtualButtons_Count(), 0);
    EXPECT_EQ(VirtualButton_FindFree(), nullptr);
    delete fewer;
}

} // namespace VirtualButtonsTests
