#include "Support/Support_Csv.h"

namespace {

// The lines of the text, each without its line end; the text after the last
// line end is a line too when it is not empty.
std::vector<std::string> Csv_SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The cells of one line, walked with the three flags of the reader.
std::vector<std::string> Csv_SplitFields(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false, afterSeparator = false, quotePending = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && !quoted) {
            cells.push_back(cell);
            cell.clear();
            afterSeparator = true;
            continue;
        }
        if (c == '"') {
            if (quoted && (i + 1 == line.size() || line[i + 1] == ',')) {
                quoted = false;
            } else if (afterSeparator || i == 0) {
                quoted = true;
            } else if (quotePending) {
                cell += '"';
                quotePending = false;
            } else {
                quotePending = true;
            }
            afterSeparator = false;
            continue;
        }
        cell += c;
        afterSeparator = false;
    }
    cells.push_back(cell);
    return cells;
}

} // namespace

bool Csv_Parse(const std::string& text, CsvTable* table)
{
    const std::vector<std::string> lines = Csv_SplitLines(text);
    if (lines.empty()) return false;
    table->width = Csv_SplitFields(lines[0]).size();
    table->rows.clear();
    for (const std::string& line : lines) table->rows.push_back(Csv_SplitFields(line));
    return true;
}
