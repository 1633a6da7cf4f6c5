// gtextgen INPUT OUTPUT: reads the UI texts (lines "id<TAB>English<TAB>
// Japanese" in UTF-8, "\n" and "\\" escaped, "#" comments) and writes the
// two text tables as C++ string literals of code page 932 bytes.
#include "port/text.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a tab-separated text list into two parallel string tables in which a text's id is its
// index. Each line is split, its id is checked against the number of rows so far, and both texts
// are unescaped and then converted before the row is stored. The output is opened only after the
// whole input has passed, so a bad line leaves an existing output file as it was.
struct Row {
    std::string english;
    std::string japanese;
};

// Works on UTF-8, where bytes of multi-byte characters are all 0x80 or above, so a backslash byte
// is a real backslash. After conversion that would not hold: a code page 932 trail byte may be
// 0x5C. A lone backslash at the end, or an unknown escape, gives false.
bool Unescape(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        if (text[i] == 'n') {
            *out += '\n';
        } else if (text[i] == '\\') {
            *out += '\\';
        } else {
            return false;
        }
    }
    return true;
}

// The text in code page 932; false when a character has no code there.
bool ToCp932(const std::string& utf8, std::string* out)
{
    *out = TEXT_Cp932FromUtf8(utf8.c_str());
    // Converting back and comparing catches characters that were replaced or lost on the way.
    return TEXT_ToUtf8(out->c_str()) == utf8;
}

// Octal escapes end after three digits, so no following character can be
// taken into them.
std::string Literal(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        // Plain char may be signed, which would make bytes from 0x80 up negative. The bytes 95 5C
        // of one character come out as \225 followed by an escaped backslash, so the compiler
        // restores both.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "gtextgen: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return Fail("usage: gtextgen INPUT OUTPUT");
    }
    std::ifstream input(argv[1]);
    if (!input) {
        return Fail(std::string("cannot read ") + argv[1]);
    }
    std::vector<Row> rows;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
        // Starts with one empty field and adds another at each tab, so two tabs in a row give an
        // empty text, not a missing field.
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == '\t') {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        if (fields.size() != 3) {
            return Fail(where + ": expected id, English and Japanese separated by tabs");
        }
        const std::string& id = fields[0];
        const std::string& english = fields[1];
        const std::string& japanese = fields[2];
        // Compared as text, so after three rows only "3" will do; a gap, a repeat or "03" stops
        // the run.
        if (id != std::to_string(rows.size())) {
            return Fail(where + ": ids must count up from 0");
        }
        Row row;
        std::string text;
        if (!Unescape(english, &text) || !ToCp932(text, &row.english) || !Unescape(japanese, &text) ||
            !ToCp932(text, &row.japanese)) {
            return Fail(where + ": bad escape or a character outside code page 932");
        }
        rows.push_back(row);
    }

    std::ostringstream out;
    out << "// Made by tools/gtextgen from GlobalText.txt: code page 932 bytes.\n";
    out << "constexpr unsigned GTEXT_TABLE_SIZE = " << rows.size() << ";\n";
    out << "const char* const GTextEnglish[GTEXT_TABLE_SIZE] = {\n";
    for (const Row& row : rows) {
        out << "    " << Literal(row.english) << ",\n";
    }
    out << "};\nconst char* const GTextJapanese[GTEXT_TABLE_SIZE] = {\n";
    for (const Row& row : rows) {
        out << "    " << Literal(row.japanese) << ",\n";
    }
    out << "};\n";
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << out.str();
    // The flush pushes buffered bytes out, so a failed write shows here, as does a failed open.
    if (!output.flush()) {
        return Fail(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
