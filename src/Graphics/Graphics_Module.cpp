/*
 * Registers the sprite, skeleton, background and font modules in turn, then installs the camera
 * and room drawing hooks and lastly the drawing services.
 */
#include "Graphics/Graphics_Module.h"

#include "Background/Background_Main.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Sprite/Sprite_Main.h"

void Drawing_RegisterModule()
{
    Sprite_RegisterModule();
    Skeleton_RegisterModule();
    Background_RegisterModule();
    Font_RegisterModule();
    Camera_InstallHooks();
    Draw_InstallHooks();
    Drawing_InstallServices();
}
