/*
 * Writes the extension chunk as three nested levels, packages, files and functions. Each level is
 * an offset list whose slots are filled in as its records are placed. Extn passes each present
 * file to File, which passes each present function to Function. All three append to the same chunk
 * builder, so the order of calls is the order of the bytes.
 */
#include "DataFile/DataFileWriter_Extensions.h"

namespace DataFile {

namespace {

ChunkBuilder& OptionalText(ChunkBuilder& c, const std::string& text)
{
    return text.empty() ? c.NoText() : c.Text(text);
}

void Function(ChunkBuilder& c, const ExtensionFunctionSpec& f)
{
    OptionalText(c, f.name).I32(f.id).I32(f.convention).I32(f.resultKind);
    // The count goes out even when there are no argument kinds, so such a function ends in a 0.
    OptionalText(c, f.externalName).U32(static_cast<uint32_t>(f.argumentKinds.size()));
    for (int32_t kind : f.argumentKinds) c.I32(kind);
}

void File(ChunkBuilder& c, const ExtensionFileSpec& file)
{
    OptionalText(c, file.fileName);
    OptionalText(c, file.finalName);
    OptionalText(c, file.initName);
    c.I32(file.kind);
    const std::vector<size_t> slots = RecordOffsetList(c, file.functions);
    for (size_t k = 0; k < file.functions.size(); ++k) {
        if (!file.functions[k].present) continue;
        // The slot must take c.Size() before Function appends anything, or it would point past the
        // record's start.
        c.SetLocal(slots[k], c.Size());
        Function(c, file.functions[k]);
    }
}

} // namespace

void Extn(Writer& writer, const std::vector<ExtensionPackageSpec>& packages)
{
    ChunkBuilder& c = writer.Chunk("EXTN");
    const std::vector<size_t> slots = RecordOffsetList(c, packages);
    for (size_t i = 0; i < packages.size(); ++i) {
        const ExtensionPackageSpec& p = packages[i];
        if (!p.present) continue;
        c.SetLocal(slots[i], c.Size());
        OptionalText(c, p.name);
        OptionalText(c, p.secondText);
        OptionalText(c, p.thirdText);
        const std::vector<size_t> files = RecordOffsetList(c, p.files);
        for (size_t j = 0; j < p.files.size(); ++j) {
            if (!p.files[j].present) continue;
            c.SetLocal(files[j], c.Size());
            File(c, p.files[j]);
        }
    }
}

} // namespace DataFile
