/*
 * Reads the text form of DirectX X files into a tree of data objects and hands out their values
 * one at a time. Parse checks the header and runs a recursive descent parser over the rest, which
 * skips templates and stores names, children and the places of values. Numbers are not converted
 * while parsing: a Value is only an offset and a length in the source text, and ValueReader turns
 * it into a number or string when asked. The caller's buffer is therefore not copied and must
 * outlive the Document and its readers.
 */
#include "xfile.h"

#include <charconv>
#include <cstring>

namespace d3dx::xfile {

namespace {

// Tokens are read from behind the header, but offsets still count from the start of the file, so
// that line numbers come out right.
constexpr size_t kHeaderSize = 16;
// Frames of a skeleton nest deeply, but not this deep.
constexpr int kMaxDepth = 128;

// Separator stands for both ';' and ','. Other is a character that starts no known token; whether
// it is an error is up to whoever asked for the token.
enum class Kind { End, Name, Number, String, Guid, Open, Close, Separator, Other };

// Points into the document's text instead of holding a copy. For a string the range leaves out the
// quotes.
struct Token {
    Kind kind;
    uint32_t offset;
    uint32_t length;
};

// Bytes from 0x80 up are accepted so that names in a national code page can be read.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// A code page 932 lead byte: the byte after it belongs to the same
// character whatever it looks like.
bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Works through the text once, with mAt always behind the last token and no way to step back. Each
// method returns false once the error text is set, and callers pass that on without touching it.
class Parser {
public:
    Parser(Document* document, std::string* error) : mDocument(document), mError(error) {}

    bool Run()
    {
        mAt = kHeaderSize;
        for (;;) {
            Token token{};
            if (!NextToken(&token)) {
                return false;
            }
            switch (token.kind) {
            case Kind::End:
                return true;
            case Kind::Separator:
                break;
            case Kind::Name:
                // The word is recognised only at the top level; inside an object it would be read
                // as the type of a child.
                if (Text(token) == "template") {
                    if (!SkipTemplate()) {
                        return false;
                    }
                } else {
                    mDocument->objects.emplace_back();
                    // The pointer to the new element stays valid during the call, because nested
                    // objects go into its own children and not into this list.
                    if (!ParseObject(token, &mDocument->objects.back(), 1)) {
                        return false;
                    }
                }
                break;
            default:
                return Fail(token.offset, "expected a template or a data object, found '" + Text(token) + "'");
            }
        }
    }

private:
    std::string Text(const Token& token) const
    {
        if (token.kind == Kind::End) {
            return "the end of the file";
        }
        return std::string(mDocument->text + token.offset, token.length);
    }

    // Returns false so that callers can report and leave in one statement.
    bool Fail(uint32_t offset, const std::string& reason)
    {
        *mError = "line " + std::to_string(mDocument->LineOf(offset)) + ": " + reason;
        return false;
    }

    // False (with the reason) only for text that cannot be a token.
    bool NextToken(Token* token)
    {
        const char* text = mDocument->text;
        const size_t size = mDocument->size;
        // Loops because blanks and comments can alternate; it ends at the first character that is
        // neither. Both "//" and '#' start a comment that runs to the end of the line.
        for (;;) {
            while (mAt < size && static_cast<unsigned char>(text[mAt]) <= ' ') {
                ++mAt;
            }
            if (mAt >= size) {
                *token = Token{Kind::End, static_cast<uint32_t>(size), 0};
                return true;
            }
            const bool slashes = text[mAt] == '/' && mAt + 1 < size && text[mAt + 1] == '/';
            if (!slashes && text[mAt] != '#') {
                break;
            }
            while (mAt < size && text[mAt] != '\n') {
                ++mAt;
            }
        }
        const size_t start = mAt;
        const unsigned char c = static_cast<unsigned char>(text[mAt]);
        // Must be called after mAt has moved past the token, as the length is taken from it.
        const auto make = [&](Kind kind) {
            *token = Token{kind, static_cast<uint32_t>(start), static_cast<uint32_t>(mAt - start)};
            return true;
        };
        if (c == '{') {
            ++mAt;
            return make(Kind::Open);
        }
        if (c == '}') {
            ++mAt;
            return make(Kind::Close);
        }
        if (c == ';' || c == ',') {
            ++mAt;
            return make(Kind::Separator);
        }
        if (c == '"') {
            ++mAt;
            // No lead byte check is needed here: the second byte of a code page 932 character is
            // never a quote. Strings may run over several lines.
            while (mAt < size && text[mAt] != '"') {
                ++mAt;
            }
            if (mAt >= size) {
                return Fail(static_cast<uint32_t>(start), "a string is not closed");
            }
            // With "ab" starting at offset 10, mAt is now 14, so the value has offset 11 and
            // length 14 - 10 - 2 = 2.
            ++mAt;
            // The quotes are not part of the value.
            *token = Token{Kind::String, static_cast<uint32_t>(start + 1), static_cast<uint32_t>(mAt - start - 2)};
            return true;
        }
        if (c == '<') {
            // A GUID has to close on its own line, so a stray '<' is reported where it stands and
            // does not swallow the text up to some later '>'.
            while (mAt < size && text[mAt] != '>' && text[mAt] != '\n') {
                ++mAt;
            }
            if (mAt >= size || text[mAt] != '>') {
                return Fail(static_cast<uint32_t>(start), "a GUID is not closed");
            }
            ++mAt;
            return make(Kind::Guid);
        }
        // A sign or point starts a number only when a digit or point follows, as in -1 or -.5;
        // alone it becomes Other.
        const bool signOrPoint = c == '-' || c == '+' || c == '.';
        if (IsDigit(c) || (signOrPoint && mAt + 1 < size &&
                           (IsDigit(static_cast<unsigned char>(text[mAt + 1])) || text[mAt + 1] == '.'))) {
            ++mAt;
            // Takes every character that can occur in a number without checking their order.
            // Something like 1.2.3 becomes one token, and ValueReader refuses it on conversion.
            while (mAt < size) {
                const unsigned char d = static_cast<unsigned char>(text[mAt]);
                if (!IsDigit(d) && d != '.' && d != 'e' && d != 'E' && d != '+' && d != '-') {
                    break;
                }
                ++mAt;
            }
            return make(Kind::Number);
        }
        if (IsNameStart(c)) {
            while (mAt < size && IsNameChar(static_cast<unsigned char>(text[mAt]))) {
                // The second byte of a code page 932 character can look like '{' or '}', so it is
                // skipped along with its lead byte; otherwise the name would end in the middle of
                // a character. At the very end of the text only one byte is taken.
                mAt += IsLeadByte(static_cast<unsigned char>(text[mAt])) && mAt + 1 < size ? 2 : 1;
            }
            return make(Kind::Name);
        }
        // Not an error here, since template bodies contain characters such as '[' that
        // SkipTemplate has to pass over.
        ++mAt;
        return make(Kind::Other);
    }

    bool Expect(Kind kind, Token* token, const char* what)
    {
        if (!NextToken(token)) {
            return false;
        }
        if (token->kind != kind) {
            return Fail(token->offset, std::string("expected ") + what + ", found '" + Text(*token) + "'");
        }
        return true;
    }

    bool SkipTemplate()
    {
        Token token{};
        if (!Expect(Kind::Name, &token, "a template name") || !Expect(Kind::Open, &token, "'{'")) {
            return false;
        }
        // Kept so that the error names the line where the template opens, not the end of the file.
        const uint32_t opened = token.offset;
        int depth = 1;
        while (depth > 0) {
            if (!NextToken(&token)) {
                return false;
            }
            if (token.kind == Kind::End) {
                return Fail(opened, "a template is not closed");
            }
            // Braces inside strings and comments do not count, because NextToken never returns
            // them as Open or Close.
            depth += token.kind == Kind::Open ? 1 : token.kind == Kind::Close ? -1 : 0;
        }
        return true;
    }

    // Called with the '{' already read; takes everything up to the matching '}'. Exactly one name
    // is required, and a GUID beside it is ignored. Names are not looked up here, so a reference
    // may point to an object further down.
    bool ParseReference(Object* reference)
    {
        Token token{};
        for (;;) {
            if (!NextToken(&token)) {
                return false;
            }
            switch (token.kind) {
            case Kind::Name:
                if (!reference->name.empty()) {
                    return Fail(token.offset, "a reference names two objects");
                }
                reference->name = Text(token);
                break;
            case Kind::Guid:
                break;
            case Kind::Close:
                if (reference->name.empty()) {
                    // Only a GUID: nothing to look up by name.
                    return Fail(reference->offset, "a reference without a name");
                }
                return true;
            default:
                return Fail(token.offset, "unexpected '" + Text(token) + "' in a reference");
            }
        }
    }

    // Called with the type name already read, and returns once the closing brace has been. Depth
    // starts at 1 for top-level objects and bounds the recursion, so that deeply nested input ends
    // in an error and not in a stack overflow.
    bool ParseObject(const Token& type, Object* object, int depth)
    {
        if (depth > kMaxDepth) {
            return Fail(type.offset, "data objects nest too deeply");
        }
        object->type = Text(type);
        object->offset = type.offset;
        Token token{};
        if (!NextToken(&token)) {
            return false;
        }
        // The name is optional: "Frame Root {" has one and "Frame {" leaves it empty.
        if (token.kind == Kind::Name) {
            object->name = Text(token);
            if (!NextToken(&token)) {
                return false;
            }
        }
        if (token.kind != Kind::Open) {
            return Fail(token.offset, "expected '{' after " + object->type + ", found '" + Text(token) + "'");
        }
        for (;;) {
            if (!NextToken(&token)) {
                return false;
            }
            switch (token.kind) {
            case Kind::Close:
                return true;
            case Kind::Number:
            case Kind::String:
                // Values of an object form one flat list and separators are dropped, so "2; 1,
                // 5;;" gives 2, 1, 5. The reader has to know the layout from the object's type.
                object->values.push_back(Value{token.offset, token.length, token.kind == Kind::String});
                break;
            case Kind::Separator:
            case Kind::Guid:
                break;
            case Kind::Open: {
                // A brace without a type in front is a reference. It joins the children in file
                // order, marked so that FindIn does not mistake it for the object it names.
                object->children.emplace_back();
                Object& reference = object->children.back();
                reference.isReference = true;
                reference.offset = token.offset;
                if (!ParseReference(&reference)) {
                    return false;
                }
                break;
            }
            case Kind::Name:
                object->children.emplace_back();
                if (!ParseObject(token, &object->children.back(), depth + 1)) {
                    return false;
                }
                break;
            case Kind::End:
                return Fail(object->offset, object->type + " is not closed before the end of the file");
            default:
                return Fail(token.offset, "unexpected '" + Text(token) + "' in " + object->type);
            }
        }
    }

    Document* mDocument;
    std::string* mError;
    size_t mAt = 0;
};

// Searches depth first in file order, an object before its children, and returns the first match.
// References are passed over because they carry the name of their target.
const Object* FindIn(const std::vector<Object>& objects, const std::string& name)
{
    for (const Object& object : objects) {
        if (!object.isReference && object.name == name) {
            return &object;
        }
        if (const Object* found = FindIn(object.children, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// Counts from the start of the text on each call, which is slow for large files but only error
// texts ask for it.
unsigned Document::LineOf(uint32_t offset) const
{
    unsigned line = 1;
    for (size_t i = 0; i < offset && i < size; ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// Returns null when no object has the name. The pointer leads into the document's own vectors and
// is lost when they change or the document is parsed again.
const Object* Document::Find(const std::string& name) const
{
    return FindIn(objects, name);
}

bool Parse(const void* data, size_t size, Document* document, std::string* error)
{
    const char* text = static_cast<const char*>(data);
    // The size check comes first, so that the reads of the first 12 bytes below stay inside the
    // data.
    if (!data || size < kHeaderSize || std::memcmp(text, "xof ", 4) != 0) {
        *error = "not an X file (no \"xof \" header)";
        return false;
    }
    // Bytes 8 to 11 name the form of the file. The version before them and the float size after
    // them are not checked.
    const std::string format(text + 8, 4);
    if (format == "bin " || format == "tzip" || format == "bzip") {
        *error = "the binary and compressed forms of X files are not read (format \"" + format + "\")";
        return false;
    }
    if (format != "txt ") {
        *error = "unknown X file format \"" + format + "\"";
        return false;
    }
    // Tokens and values store 32-bit offsets, which could not reach the rest of a larger file.
    if (size > 0xFFFFFFFFu) {
        *error = "the file is too large";
        return false;
    }
    // The document is changed only from here on. If the parser then fails, the objects read so far
    // stay in it, so the result must be checked before use.
    document->text = text;
    document->size = size;
    document->objects.clear();
    Parser parser(document, error);
    return parser.Run();
}

std::string ValueReader::Where() const
{
    std::string where = "line " + std::to_string(mDocument.LineOf(mObject.offset)) + ": " + mObject.type;
    if (!mObject.name.empty()) {
        where += " " + mObject.name;
    }
    return where + ": ";
}

bool ValueReader::Fail(const std::string& reason)
{
    mError = Where() + reason;
    return false;
}

// Hands out the values in file order, for the typed readers below. A value of the wrong kind is
// used up all the same, so a caller cannot retry it as the other kind.
const Value* ValueReader::Next(const char* what, bool wantString)
{
    if (mNext >= mObject.values.size()) {
        Fail(std::string("ends before ") + what);
        return nullptr;
    }
    const Value& value = mObject.values[mNext++];
    if (value.isString != wantString) {
        Fail(std::string("expected ") + what + ", found " + (value.isString ? "a string" : "a number"));
        return nullptr;
    }
    return &value;
}

bool ValueReader::Unsigned(uint32_t* out, const char* what)
{
    const Value* value = Next(what, false);
    if (!value) {
        return false;
    }
    const char* first = mDocument.text + value->offset;
    const char* last = first + value->length;
    const auto [end, status] = std::from_chars(first, last, *out);
    // The whole token has to be used: "3.0" stops at the point and "-1" does not start, so both
    // are refused, as is a number above 32 bits.
    if (status != std::errc() || end != last) {
        return Fail(std::string("expected ") + what + " (a whole number), found '" + std::string(first, last) + "'");
    }
    return true;
}

// Converts with from_chars, which does not depend on the locale: the decimal sign is a point on
// every system.
bool ValueReader::Float(float* out, const char* what)
{
    const Value* value = Next(what, false);
    if (!value) {
        return false;
    }
    const char* first = mDocument.text + value->offset;
    const char* last = first + value->length;
    // from_chars takes no leading '+'.
    const char* digits = first < last && *first == '+' ? first + 1 : first;
    const auto [end, status] = std::from_chars(digits, last, *out);
    if (status != std::errc() || end != last) {
        return Fail(std::string("expected ") + what + " (a number), found '" + std::string(first, last) + "'");
    }
    return true;
}

// Copies the bytes between the quotes as they stand; neither escapes nor the code page are
// converted.
bool ValueReader::String(std::string* out, const char* what)
{
    const Value* value = Next(what, true);
    if (!value) {
        return false;
    }
    out->assign(mDocument.text + value->offset, value->length);
    return true;
}

} // namespace d3dx::xfile
