// kmfwriter: writes a KMF model file from a text description.
//
//   kmfwriter INPUT.txt OUTPUT.kmf
//
// One statement a line; blank lines and text after '#' are ignored.
// Numbers are decimal or 0x hexadecimal. Items are numbered in the order
// they are given (vertex 0, 1, ...; material 0, 1, ...; bone 0, 1, ...).
//
//   header B0 B1 B2 B3              the four leading bytes (default 0)
//   vertex X Y Z NX NY NZ U V
//   face A B C MATERIAL             three vertex numbers and a material
//   material DR DG DB DA  AR AG AB AA  SR SG SB SA  ER EG EB EA  POWER [TEXTURE]
//   bone PARENT QX QY QZ QW PX PY PZ
//                                   PARENT -1 (or 0xFFFF) for a root; the
//                                   start rotation and position
//   offset BONE M11 M12 ... M44     the bone's offset matrix in rows
//                                   (default identity)
//   influence BONE VERTEX WEIGHT
//   reserved WORD
//   frames N                        the timeline's frame count
//   motion M FRAME                  motion M starts at FRAME
//   flag FRAME WORD                 the frame's flag word (default 0xFFFF)
//   rotkey BONE FRAME QX QY QZ QW
//   poskey BONE FRAME X Y Z
//
// Keys are written in the order given. The counts are written as given, so
// the description may also make files that break the format's limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a line-based model description into memory and then lays it out as one binary image. Parse
// fills a Model statement by statement, and Write walks it in the file's fixed order, so
// statements may come in a different order from the file's sections. Bones are the exception: one
// must be given before a statement refers to it. Nothing is written to disk until the whole input
// has parsed.
struct Material {
    float values[17] = {};
    std::string texture;
};

// The vertex and weight lists run in parallel, and so do each frame list and its key list: entry i
// of one belongs to entry i of the other. Parse always appends to both. The defaults are a root
// bone, an identity rotation with w last, and an identity matrix.
struct Bone {
    uint16_t parent = 0xFFFF;
    float rotation[4] = {0, 0, 0, 1};
    float position[3] = {};
    float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    std::vector<uint16_t> rotFrames;
    std::vector<std::vector<float>> rotKeys;
    std::vector<uint16_t> posFrames;
    std::vector<std::vector<float>> posKeys;
};

struct Model {
    uint8_t header[4] = {};
    // Flat list with eight floats to a vertex. In the same way, indices holds three entries to a
    // face and attributes one.
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> attributes;
    std::vector<Material> materials;
    std::vector<Bone> bones;
    uint16_t reserved = 0;
    uint32_t frames = 0;
    // Has no initialiser; Parse fills it with 0xFFFF, which marks a motion that was not given. A
    // Model must go through Parse before Write reads it.
    uint16_t motionStart[256];
    // Kept as frame and word pairs until Write, because the frame count may be stated after the
    // flags.
    std::vector<std::pair<uint32_t, uint16_t>> flags;
};

// Collects bytes in little-endian order whatever the host's order is, since the wider writes are
// built from shifts: U16 of 0x1234 appends 34 12.
class Writer {
public:
    void U8(uint8_t v) { mBytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // Copies the float's bit pattern instead of converting its value: 1.0 has the bits 0x3F800000
    // and is written as 00 00 80 3F.
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        U32(bits);
    }
    void Zeros(size_t count) { mBytes.insert(mBytes.end(), count, 0); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

// Returns false so that a parser branch can report and leave in one statement.
bool Fail(int line, const std::string& message)
{
    std::fprintf(stderr, "kmfwriter: line %d: %s\n", line, message.c_str());
    return false;
}

// Takes one word and accepts it only if the conversion used all of it: "0xFFFF" gives 65535, while
// "12abc" and a bare "0x" are refused. A double holds any 32-bit integer exactly, so one result
// type serves both integers and fractions.
bool Number(std::istringstream& in, double* out)
{
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    char* end = nullptr;
    if (word.rfind("0x", 0) == 0 || word.rfind("0X", 0) == 0) {
        *out = static_cast<double>(std::strtoul(word.c_str(), &end, 16));
    } else {
        *out = std::strtod(word.c_str(), &end);
    }
    return end && *end == '\0';
}

// Words after the last number stay in the stream, which lets the material statement go on to read
// its optional texture name.
bool Numbers(std::istringstream& in, size_t count, std::vector<double>* out)
{
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (!Number(in, &(*out)[i])) {
            return false;
        }
    }
    return true;
}

// Checks against the bones read so far, so with two bones only 0 and 1 pass, and a bone must be
// stated above its offsets, influences and keys.
bool BoneIndex(const Model& model, double value, int line, size_t* out)
{
    if (value < 0 || value >= static_cast<double>(model.bones.size())) {
        return Fail(line, "no such bone");
    }
    *out = static_cast<size_t>(value);
    return true;
}

bool Parse(std::istream& input, Model* model)
{
    std::fill(std::begin(model->motionStart), std::end(model->motionStart), 0xFFFF);
    std::string text;
    int line = 0;
    while (std::getline(input, text)) {
        ++line;
        // The comment is cut before the line is split into words, so a '#' inside a texture name
        // ends the name too.
        const size_t hash = text.find('#');
        if (hash != std::string::npos) {
            text.resize(hash);
        }
        std::istringstream in(text);
        std::string word;
        if (!(in >> word)) {
            continue;
        }
        std::vector<double> v;
        size_t bone = 0;
        if (word == "header") {
            if (!Numbers(in, 4, &v)) {
                return Fail(line, "header takes four bytes");
            }
            for (int i = 0; i < 4; ++i) {
                model->header[i] = static_cast<uint8_t>(v[i]);
            }
        } else if (word == "vertex") {
            if (!Numbers(in, 8, &v)) {
                return Fail(line, "vertex takes eight numbers");
            }
            for (double x : v) {
                model->vertices.push_back(static_cast<float>(x));
            }
        } else if (word == "face") {
            if (!Numbers(in, 4, &v)) {
                return Fail(line, "face takes three vertices and a material");
            }
            for (int i = 0; i < 3; ++i) {
                model->indices.push_back(static_cast<uint16_t>(v[i]));
            }
            model->attributes.push_back(static_cast<uint32_t>(v[3]));
        } else if (word == "material") {
            if (!Numbers(in, 17, &v)) {
                return Fail(line, "material takes seventeen numbers");
            }
            Material material;
            for (int i = 0; i < 17; ++i) {
                material.values[i] = static_cast<float>(v[i]);
            }
            in >> material.texture;
            // Write copies the name into a zeroed field of 64 bytes, so this limit both prevents
            // an overrun and keeps a closing zero. A material without a texture keeps an empty
            // name and gets 64 zero bytes.
            if (material.texture.size() > 63) {
                return Fail(line, "texture names have at most 63 bytes");
            }
            model->materials.push_back(material);
        } else if (word == "bone") {
            if (!Numbers(in, 8, &v)) {
                return Fail(line, "bone takes a parent, a rotation and a position");
            }
            Bone b;
            // Any negative parent becomes 0xFFFF, the same value the description can give directly
            // for a root.
            b.parent = v[0] < 0 ? 0xFFFF : static_cast<uint16_t>(v[0]);
            for (int i = 0; i < 4; ++i) {
                b.rotation[i] = static_cast<float>(v[1 + i]);
            }
            for (int i = 0; i < 3; ++i) {
                b.position[i] = static_cast<float>(v[5 + i]);
            }
            model->bones.push_back(b);
        } else if (word == "offset") {
            // The numbers are read first and the bone is looked up only if that worked, so an
            // incomplete line never picks a bone.
            if (!Numbers(in, 17, &v) || !BoneIndex(*model, v[0], line, &bone)) {
                return Fail(line, "offset takes a bone and sixteen numbers");
            }
            for (int i = 0; i < 16; ++i) {
                model->bones[bone].offset[i] = static_cast<float>(v[1 + i]);
            }
        } else if (word == "influence") {
            if (!Numbers(in, 3, &v) || !BoneIndex(*model, v[0], line, &bone)) {
                return Fail(line, "influence takes a bone, a vertex and a weight");
            }
            model->bones[bone].vertices.push_back(static_cast<uint32_t>(v[1]));
            model->bones[bone].weights.push_back(static_cast<float>(v[2]));
        } else if (word == "reserved") {
            if (!Numbers(in, 1, &v)) {
                return Fail(line, "reserved takes a word");
            }
            model->reserved = static_cast<uint16_t>(v[0]);
        } else if (word == "frames") {
            if (!Numbers(in, 1, &v)) {
                return Fail(line, "frames takes a count");
            }
            model->frames = static_cast<uint32_t>(v[0]);
        } else if (word == "motion") {
            // The range check guards the index into the 256 motion starts. Giving a motion twice
            // keeps the later frame.
            if (!Numbers(in, 2, &v) || v[0] < 0 || v[0] > 255) {
                return Fail(line, "motion takes a motion 0..255 and a frame");
            }
            model->motionStart[static_cast<int>(v[0])] = static_cast<uint16_t>(v[1]);
        } else if (word == "flag") {
            if (!Numbers(in, 2, &v)) {
                return Fail(line, "flag takes a frame and a word");
            }
            model->flags.emplace_back(static_cast<uint32_t>(v[0]), static_cast<uint16_t>(v[1]));
        } else if (word == "rotkey") {
            if (!Numbers(in, 6, &v) || !BoneIndex(*model, v[0], line, &bone)) {
                return Fail(line, "rotkey takes a bone, a frame and a quaternion");
            }
            model->bones[bone].rotFrames.push_back(static_cast<uint16_t>(v[1]));
            model->bones[bone].rotKeys.push_back({static_cast<float>(v[2]), static_cast<float>(v[3]),
                                                  static_cast<float>(v[4]), static_cast<float>(v[5])});
        } else if (word == "poskey") {
            if (!Numbers(in, 5, &v) || !BoneIndex(*model, v[0], line, &bone)) {
                return Fail(line, "poskey takes a bone, a frame and a position");
            }
            model->bones[bone].posFrames.push_back(static_cast<uint16_t>(v[1]));
            model->bones[bone].posKeys.push_back(
                {static_cast<float>(v[2]), static_cast<float>(v[3]), static_cast<float>(v[4])});
        } else {
            return Fail(line, "unknown statement \"" + word + "\"");
        }
    }
    return true;
}

// Lists of fixed room: the given entries (at most `room`), then zeros.
template <class T, class Put>
void Fixed(Writer& out, const std::vector<T>& items, size_t room, size_t itemBytes, Put put)
{
    // Three items of 4 bytes in a room of 1000 take 12 bytes, followed by 997 * 4 = 3988 zeros,
    // always 4000 in all. The cap also keeps the subtraction below from wrapping around. itemBytes
    // must equal what put writes for one item, or everything after the list shifts.
    const size_t count = items.size() < room ? items.size() : room;
    for (size_t i = 0; i < count; ++i) {
        put(items[i]);
    }
    out.Zeros((room - count) * itemBytes);
}

// The order of the writes is the file format. Counts go out as 16 bits ahead of their data, and no
// offsets are stored, so a field that is added, dropped or resized moves everything behind it.
std::vector<uint8_t> Write(const Model& model)
{
    Writer out;
    for (uint8_t b : model.header) {
        out.U8(b);
    }
    // The list is flat, so 24 floats are 3 vertices.
    out.U16(static_cast<uint16_t>(model.vertices.size() / 8));
    for (float f : model.vertices) {
        out.F32(f);
    }
    out.U16(static_cast<uint16_t>(model.attributes.size()));
    // The corner indices of all faces come first and the material numbers of all faces follow;
    // they are not interleaved.
    for (uint16_t i : model.indices) {
        out.U16(i);
    }
    for (uint32_t a : model.attributes) {
        out.U32(a);
    }
    out.U16(static_cast<uint16_t>(model.materials.size()));
    for (const Material& m : model.materials) {
        for (float f : m.values) {
            out.F32(f);
        }
    }
    // A second pass, because the names stand together after the values of all materials.
    for (const Material& m : model.materials) {
        char name[64] = {};
        std::memcpy(name, m.texture.data(), m.texture.size());
        for (char c : name) {
            out.U8(static_cast<uint8_t>(c));
        }
    }
    out.U16(static_cast<uint16_t>(model.bones.size()));
    for (const Bone& b : model.bones) {
        for (float f : b.offset) {
            out.F32(f);
        }
        out.U16(b.parent);
        // Fills the parent word up to four bytes; the zero after the influence count does the
        // same. With the two lists of 4000 bytes, a bone takes 8100 bytes here however many
        // influences it has.
        out.U16(0);
        for (float f : b.rotation) {
            out.F32(f);
        }
        for (float f : b.position) {
            out.F32(f);
        }
        out.U16(static_cast<uint16_t>(b.vertices.size()));
        out.U16(0);
        Fixed(out, b.vertices, 1000, 4, [&](uint32_t v) { out.U32(v); });
        Fixed(out, b.weights, 1000, 4, [&](float w) { out.F32(w); });
    }
    out.U16(model.reserved);
    out.U16(static_cast<uint16_t>(model.frames));
    for (uint16_t start : model.motionStart) {
        out.U16(start);
    }
    // Frames without a flag statement keep 0xFFFF. Flags are applied in the order given, so the
    // last one for a frame wins, and those beyond the frame count are dropped.
    std::vector<uint16_t> flags(model.frames, 0xFFFF);
    for (const auto& [frame, word] : model.flags) {
        if (frame < flags.size()) {
            flags[frame] = word;
        }
    }
    for (uint16_t w : flags) {
        out.U16(w);
    }
    // The keys follow the timeline in a second pass over the bones, in the same order, since these
    // blocks carry no bone number.
    for (const Bone& b : model.bones) {
        out.U16(static_cast<uint16_t>(b.rotFrames.size()));
        Fixed(out, b.rotFrames, 512, 2, [&](uint16_t f) { out.U16(f); });
        // Count, 512 frame numbers and this word make 2 + 1024 + 2 = 1028 bytes, so the floats
        // after them start at a multiple of four within the block.
        out.U16(0);
        // A rotation key is four floats, hence 16 bytes; the position keys below have three and
        // take 12.
        Fixed(out, b.rotKeys, 512, 16, [&](const std::vector<float>& q) {
            for (float f : q) {
                out.F32(f);
            }
        });
        out.U16(static_cast<uint16_t>(b.posFrames.size()));
        Fixed(out, b.posFrames, 512, 2, [&](uint16_t f) { out.U16(f); });
        out.U16(0);
        Fixed(out, b.posKeys, 512, 12, [&](const std::vector<float>& p) {
            for (float f : p) {
                out.F32(f);
            }
        });
    }
    return out.Bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kmfwriter INPUT.txt OUTPUT.kmf\n");
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::fprintf(stderr, "kmfwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    Model model;
    // Parse has already printed the line and the reason. Leaving here, before the output is
    // opened, keeps an existing model file intact.
    if (!Parse(input, &model)) {
        return 1;
    }
    const std::vector<uint8_t> bytes = Write(model);
    // Binary mode matters: text mode on some platforms would expand each 0x0A byte and shift the
    // rest of the file.
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!output) {
        std::fprintf(stderr, "kmfwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
