/*
 * Splits CSV text into rows in a single pass over its characters, with the open cell and row held
 * in local state. end_cell closes a cell, and end_row closes the last cell and then keeps or drops
 * the row. read_csv_file loads a whole file for the parser and puts the path in front of its error
 * messages.
 */
#include "tools/mkdata/csv_table.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mkdata {

namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::vector<CsvRow> parse_csv_text(const std::string& text) {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string cell;
  // in_quotes holds between the quotes only; quoted lasts until the cell ends and keeps its blanks
  // from being trimmed.
  bool quoted = false, in_quotes = false, line_has_text = false;
  int line = 1, row_line = 1;
  auto end_cell = [&]() {
    row.cells.push_back(quoted ? cell : trim(cell));
    cell.clear();
    quoted = false;
  };
  auto end_row = [&]() {
    end_cell();
    const bool blank = row.cells.size() == 1 && row.cells[0].empty() && !line_has_text;
    const bool comment = !row.cells.empty() && !row.cells[0].empty() && row.cells[0][0] == '#';
    if (!blank && !comment) {
      row.line = row_line;
      rows.push_back(row);
    }
    row = CsvRow{};
    line_has_text = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      // A doubled quote stands for one: "a""b" yields a"b, and the second quote is skipped.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted cell only when nothing but blanks precedes it; in a"b it is an
    // ordinary character.
    if (c == '"' && trim(cell).empty()) {
      cell.clear();
      in_quotes = quoted = line_has_text = true;
    } else if (c == ',') {
      line_has_text = true;
      end_cell();
    } else if (c == '\r') {
      continue;
    } else if (c == '\n') {
      end_row();
      // Line breaks inside quotes raise line but not row_line, so a row keeps the number of its
      // first line.
      row_line = ++line;
    } else {
      if (c != ' ' && c != '\t') line_has_text = true;
      cell += c;
    }
  }
  if (in_quotes) throw std::runtime_error("line " + std::to_string(row_line) + ": unterminated quoted cell");
  // Takes in a last line without a line break; after a final line break nothing is pending and no
  // row is added.
  if (line_has_text || !row.cells.empty() || !cell.empty()) end_row();
  return rows;
}

std::vector<CsvRow> read_csv_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return parse_csv_text(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace mkdata
