// The text form of X files read into a tree of data objects, and the
// values of an object read in order. Templates are skipped: the mesh
// loader knows the layouts it reads. Private to the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx::xfile {

// A number or a string of an object, where it stands in the text.
struct Value {
    uint32_t offset;
    uint32_t length;
    bool isString;
};

// A data object, or a reference to one by name ({ name }).
struct Object {
    std::string type;
    std::string name;
    bool isReference = false;
    uint32_t offset = 0;
    // The object's own numbers and strings in order (separators dropped).
    std::vector<Value> values;
    std::vector<Object> children;
};

struct Document {
    const char* text = nullptr;
    size_t size = 0;
    std::vector<Object> objects;

    // 1-based line of a text offset, for messages.
    unsigned LineOf(uint32_t offset) const;
    // The first named object of that name anywhere in the file, or null.
    const Object* Find(const std::string& name) const;
};

// False with the reason for data that is not the text form of an X file,
// or not a whole one.
bool Parse(const void* data, size_t size, Document* document, std::string* error);

// Reads an object's values front to back.
class ValueReader {
public:
    ValueReader(const Document& document, const Object& object) : mDocument(document), mObject(object) {}

    bool Unsigned(uint32_t* out, const char* what);
    bool Float(float* out, const char* what);
    bool String(std::string* out, const char* what);
    // Values not read yet.
    size_t Remaining() const { return mObject.values.size() - mNext; }
    // The reason of the last failure.
    const std::string& Error() const { return mError; }
    // "line N: Type name: " for messages about this object.
    std::string Where() const;
    bool Fail(const std::string& reason);

private:
    const Value* Next(const char* what, bool wantString);

    const Document& mDocument;
    const Object& mObject;
    size_t mNext = 0;
    std::string mError;
};

} // namespace d3dx::xfile
