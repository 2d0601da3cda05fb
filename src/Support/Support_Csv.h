// Comma-separated text cut into rows of cells: a line end is CR, LF or CR LF;
// double quotes group a cell's text (commas included) and a doubled quote
// inside them is one quote.
#pragma once

#include <string>
#include <vector>

struct CsvTable {
    size_t width = 0; // the fields of the first line
    std::vector<std::vector<std::string>> rows;
};

// False when the text holds no line at all. A last line without a line end
// is kept.
bool Csv_Parse(const std::string& text, CsvTable* table);
