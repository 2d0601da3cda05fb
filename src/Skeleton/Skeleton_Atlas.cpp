// The texture-atlas text: pages, each a file name line followed by its
// "key: value" lines, and after them the page's regions, each a name line
// followed by its own "key: value" lines. A blank line ends a page. Both the
// older region keys ("xy", "size", "orig", "offset") and the newer ones
// ("bounds", "offsets") are read; keys the runtime has no use for are passed
// over.
#include "Skeleton/Skeleton_Data.h"

#include <cstdlib>
#include <string_view>

namespace {

// Cuts spaces, tabs and carriage returns from both ends, so text with \r\n line ends reads like
// text with \n. The result is a view into the same characters and must not outlive them.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Comma-separated integers; false unless exactly `count` of them.
bool ReadInts(std::string_view text, int32_t* out, int count)
{
    int n = 0;
    while (true) {
        // With no comma left, find gives npos and substr takes the whole rest, so the last number
        // goes through the same steps as the others.
        const size_t comma = text.find(',');
        const std::string item(Trim(text.substr(0, comma)));
        // Refuses a surplus number before it could be written past `out`, and an empty item such
        // as the middle of "1,,2" or the end of "1,".
        if (n == count || item.empty()) return false;
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        // strtol stops at the first character it can't use, so "12px" leaves `end` on the p and is
        // refused. The limit of a million keeps later sums such as x + width far inside int32_t.
        if (*end != '\0' || value < -1000000 || value > 1000000) return false;
        out[n++] = static_cast<int32_t>(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return n == count;
}

// Fills the atlas it refers to while it reads, so a failed read leaves pages and regions half
// filled; SkeletonAtlas::Read clears them then.
struct AtlasReader {
    SkeletonAtlas& atlas;
    std::string* error;
    int line = 0;

    bool Fail(const std::string& reason)
    {
        *error = "Atlas line " + std::to_string(line) + ": " + reason;
        return false;
    }

    bool PageKey(AtlasPage& page, std::string_view key, std::string_view value)
    {
        // Other page keys are accepted unread. A page without "size" keeps 0 by 0, which
        // CheckRegion and ComputeCoordinates take as unknown.
        if (key != "size") return true;
        int32_t size[2];
        if (!ReadInts(value, size, 2) || size[0] <= 0 || size[1] <= 0)
            return Fail("bad page size \"" + std::string(value) + "\"");
        page.width = size[0];
        page.height = size[1];
        return true;
    }

    bool RegionKey(AtlasRegion& region, std::string_view key, std::string_view value)
    {
        int32_t v[4];
        // On failure a and b keep their old values.
        const auto pair = [&](int32_t& a, int32_t& b) {
            if (!ReadInts(value, v, 2)) return false;
            a = v[0];
            b = v[1];
            return true;
        };
        bool ok = true;
        if (key == "rotate") {
            region.rotate = value == "true" || value == "90";
        } else if (key == "xy") {
            ok = pair(region.x, region.y);
        } else if (key == "size") {
            ok = pair(region.width, region.height);
        } else if (key == "orig") {
            ok = pair(region.originalWidth, region.originalHeight);
        } else if (key == "offset") {
            int32_t ox = 0, oy = 0;
            ok = pair(ox, oy);
            region.offsetX = float(ox);
            region.offsetY = float(oy);
        } else if (key == "bounds") {
            // One key for "xy" and "size" together: "2,4,30,50" puts a 30 by 50 region at (2, 4).
            ok = ReadInts(value, v, 4);
            region.x = v[0], region.y = v[1], region.width = v[2], region.height = v[3];
        } else if (key == "offsets") {
            ok = ReadInts(value, v, 4);
            region.offsetX = float(v[0]), region.offsetY = float(v[1]);
            region.originalWidth = v[2], region.originalHeight = v[3];
        }
        // An unknown key falls through the chain with ok still true and is therefore passed over.
        if (!ok) return Fail("bad value \"" + std::string(value) + "\" for " + std::string(key));
        return true;
    }

    // A region lies inside its page (when the page gives its size).
    bool CheckRegion(const AtlasRegion& region)
    {
        if (region.width < 0 || region.height < 0 || region.x < 0 || region.y < 0)
            return Fail("region \"" + region.name + "\" has a negative place or size");
        const AtlasPage& page = atlas.pages[size_t(region.page)];
        // Width and height are stored unturned, so a turned region swaps them for the room it
        // takes: 30 by 50 covers 50 across and 30 down.
        const int32_t w = region.rotate ? region.height : region.width;
        const int32_t h = region.rotate ? region.width : region.height;
        if (page.width > 0 && (region.x + w > page.width || region.y + h > page.height))
            return Fail("region \"" + region.name + "\" lies outside its page");
        return true;
    }

    // Goes line by line with two pieces of state: whether a page name is due, and which region is
    // open. A line without a colon opens a region; one with a colon belongs to the open region, or
    // to the page while none is open, so page keys must come before the first region name.
    bool Read(std::string_view text)
    {
        bool expectPage = true;
        AtlasRegion* region = nullptr;
        while (!text.empty()) {
            ++line;
            const size_t end = text.find('\n');
            const std::string_view raw = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            const std::string_view content = Trim(raw);
            if (content.empty()) {
                // A region is checked when it ends, not key by key, because its place, size and
                // turn may come in any order.
                if (region != nullptr && !CheckRegion(*region)) return false;
                region = nullptr;
                expectPage = true;
                continue;
            }
            // A zero byte would end the C string that ReadInts gives to strtol, and the digits
            // before it would pass for a whole number.
            if (content.find('\0') != std::string_view::npos) return Fail("the text holds a zero byte");
            const size_t colon = content.find(':');
            if (expectPage) {
                if (colon != std::string_view::npos) return Fail("a page name was expected");
                atlas.pages.push_back(AtlasPage{std::string(content)});
                expectPage = false;
                continue;
            }
            if (colon == std::string_view::npos) {
                if (region != nullptr && !CheckRegion(*region)) return false;
                atlas.regions.push_back(AtlasRegion{std::string(content), int32_t(atlas.pages.size()) - 1});
                // push_back may move the regions, so this pointer is taken anew after each one;
                // the previous region has been checked by then.
                region = &atlas.regions.back();
                continue;
            }
            const std::string_view key = Trim(content.substr(0, colon)), value = Trim(content.substr(colon + 1));
            // pages.back() exists here, since the first line with content has to be a page name.
            if (!(region != nullptr ? RegionKey(*region, key, value) : PageKey(atlas.pages.back(), key, value)))
                return false;
        }
        if (region != nullptr && !CheckRegion(*region)) return false;
        if (atlas.pages.empty()) return Fail("the atlas has no page");
        // A region with no original size counts as untrimmed: its original size is its packed
        // size, which Attachment::UpdateOffset divides by.
        for (AtlasRegion& r : atlas.regions) {
            if (r.originalWidth == 0 && r.originalHeight == 0) {
                r.originalWidth = r.width;
                r.originalHeight = r.height;
            }
        }
        return true;
    }
};

} // namespace

bool SkeletonAtlas::Read(const char* text, size_t length, std::string* error)
{
    // Old contents go first, so a second read replaces the atlas instead of adding to it. `error`
    // must point to a string, as Fail writes through it.
    pages.clear();
    regions.clear();
    AtlasReader reader{*this, error};
    if (!reader.Read(std::string_view(text, length))) {
        pages.clear();
        regions.clear();
        return false;
    }
    return true;
}

void SkeletonAtlas::ComputeCoordinates()
{
    // Turns pixel places into texture coordinates: x 32 and width 64 on a page 128 wide give u
    // 0.25 and u2 0.75. Regions of a page without a size keep their old coordinates.
    for (AtlasRegion& r : regions) {
        const AtlasPage& page = pages[size_t(r.page)];
        if (page.width <= 0 || page.height <= 0) continue;
        // An inverse size set on the page wins over the stated page size, for a texture whose size
        // differs from it.
        const float iw = page.inverseWidth > 0 ? page.inverseWidth : 1.0f / float(page.width);
        const float ih = page.inverseHeight > 0 ? page.inverseHeight : 1.0f / float(page.height);
        const int32_t w = r.rotate ? r.height : r.width, h = r.rotate ? r.width : r.height;
        r.u = float(r.x) * iw;
        r.v = float(r.y) * ih;
        r.u2 = float(r.x + w) * iw;
        r.v2 = float(r.y + h) * ih;
    }
}

const AtlasRegion* SkeletonAtlas::FindRegion(const std::string& name) const
{
    for (const AtlasRegion& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}
