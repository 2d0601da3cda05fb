/*
 * Turns a program's icon images into C++ source text and PNG files, writing to disk only where the
 * content differs. WriteIcon drives the rest: it builds the text with IconSource, encodes each
 * image with EncodePNG and passes both through WriteIfChanged. An image's side names its array and
 * its PNG, so no two images may share a side.
 */
#include "Raster/Raster_IconSource.h"

#include "Raster/Raster_PNG.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace Raster {

std::string IconSource(const std::string& tool, const std::vector<IconImage>& images)
{
    std::string text = "// Made by " + tool + " at build time; not edited by hand.\n"
                       "#include \"Win32/Win32_ProgramIcon.h\"\n\nnamespace {\n";
    char word[24];
    for (const IconImage& image : images) {
        text += "\nconst uint32_t kIcon" + std::to_string(image.side) + "[] = {";
        for (size_t i = 0; i < image.argb.size(); ++i) {
            // Eight words go on a line. The longest piece, with the line break and indent, is 16
            // characters plus the terminator, so it fits `word`.
            std::snprintf(word, sizeof word, "%s0x%08" PRIX32 ",", i % 8 == 0 ? "\n    " : " ", image.argb[i]);
            text += word;
        }
        text += "\n};\n";
    }
    text += "\nconst HostIconImage kImages[] = {";
    for (size_t i = 0; i < images.size(); ++i)
        text += (i ? ", {" : "{") + std::to_string(images[i].side) + ", kIcon" + std::to_string(images[i].side) + "}";
    text += "};\n\n} // namespace\n\nextern const ProgramIcon g_programIcon{kImages, " +
            std::to_string(images.size()) + "};\n";
    return text;
}

bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes)
{
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that did not open has its fail bit set and is written below, even when `bytes` is
        // empty and so equals `old`.
        if (in.good() || in.eof())
            if (old == bytes) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

bool WriteIcon(const std::string& tool, const std::vector<IconImage>& images, const std::string& sourcePath,
               const std::string& pngPrefix)
{
    const std::string source = IconSource(tool, images);
    bool ok = WriteIfChanged(sourcePath, std::vector<uint8_t>(source.begin(), source.end()));
    for (const IconImage& image : images) {
        const std::vector<uint8_t> png = EncodePNG(image.argb.data(), image.side, image.side);
        // A failure is remembered while the remaining images are still tried; an image that does
        // not encode leaves its PNG file untouched.
        ok &= !png.empty() && WriteIfChanged(pngPrefix + std::to_string(image.side) + ".png", png);
    }
    return ok;
}

} // namespace Raster
