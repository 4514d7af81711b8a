/*
 * Builds stage background files: a header, a table of object offsets, the objects with their
 * quads, the instances and the camera script. Script calls store records of 32-bit words and keep
 * a running byte position for labels; Bytes turns them into file bytes and fills in jump targets.
 * Build appends the sections in order, while the header offsets are computed beforehand from the
 * same counts. A change to what Build appends therefore has to be matched in ObjectBytes,
 * InstanceOffset or ScriptOffset.
 */
#include "tools/format/std_builder.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "game/std_format.h"
#include "tools/format/le_bytes.h"

namespace {

void PutVec(std::vector<uint8_t>& out, const FVector& v) {
    AppendF32(out, v.x);
    AppendF32(out, v.y);
    AppendF32(out, v.z);
}

// Keeps the float's bit pattern, so floats, integers and colours can share one list of words.
uint32_t F(float v) {
    return std::bit_cast<uint32_t>(v);
}

uint32_t I(int32_t v) {
    return static_cast<uint32_t>(v);
}

std::vector<uint32_t> Vec(const FVector& v) {
    return {F(v.x), F(v.y), F(v.z)};
}

// Takes a by value, so the temporaries passed in nested calls are extended in place rather than
// copied.
std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes of one object: head, quads, the closing quad.
size_t ObjectBytes(const StdObjectDef& o) {
    // The closing quad is just two 16-bit fields, hence 4 bytes instead of a full quad. As Build
    // writes them, an object with two quads takes 32 + 2 * 28 + 4 = 92 bytes.
    return stdfmt::kObjHeadSize + o.quads.size() * stdfmt::kQuadSize + 4;
}

}  // namespace

// ---------------------------------------------------------------------------
// Script

StdScript& StdScript::Add(Record r) {
    // Must run before the move below, which takes the words out of r. It counts the words really
    // written, even when r.size holds another value, so labels stay true to the byte positions.
    size_ += static_cast<uint32_t>(stdfmt::kRecHeadSize + 4 * r.words.size());
    records_.push_back(std::move(r));
    return *this;
}

// A given size replaces only the size field stored in the record; the number of words written
// stays the same. This lets a test make a record whose stated size is wrong.
StdScript& StdScript::Raw(int32_t time, int16_t op, std::vector<uint32_t> words,
                          std::optional<int16_t> size) {
    return Add({time, op, std::move(words), size, {}});
}

StdScript& StdScript::Stop(int32_t time) {
    return Raw(time, stdfmt::kOpStop, {});
}

StdScript& StdScript::Label(const std::string& name) {
    // Marks the start of the next record added, counted from the start of the script; a Position
    // record, for instance, moves it on by 8 + 12 = 20 bytes. Using a name again replaces its
    // position, also for jumps added earlier, since they are resolved in Bytes.
    labels_[name] = size_;
    return *this;
}

StdScript& StdScript::Jump(int32_t time, const std::string& label, int32_t targetTime) {
    // The 0 holds the place of the target offset, which Bytes looks up by label. A jump can
    // therefore name a label that is set later.
    return Add({time, stdfmt::kOpJump, {0, I(targetTime)}, std::nullopt, label});
}

StdScript& StdScript::Position(int32_t time, FVector p) {
    return Raw(time, stdfmt::kOpPosition, Vec(p));
}

StdScript& StdScript::MovePosition(int32_t time, int32_t frames, int32_t mode, FVector to) {
    return Raw(time, stdfmt::kOpMovePosition, Join({I(frames), I(mode)}, Vec(to)));
}

StdScript& StdScript::Facing(int32_t time, FVector f) {
    return Raw(time, stdfmt::kOpFacing, Vec(f));
}

StdScript& StdScript::MoveFacing(int32_t time, int32_t frames, int32_t mode, FVector to) {
    return Raw(time, stdfmt::kOpMoveFacing, Join({I(frames), I(mode)}, Vec(to)));
}

StdScript& StdScript::Up(int32_t time, FVector u) {
    return Raw(time, stdfmt::kOpUp, Vec(u));
}

StdScript& StdScript::Fov(int32_t time, float radians) {
    return Raw(time, stdfmt::kOpFov, {F(radians)});
}

StdScript& StdScript::Fog(int32_t time, uint32_t colour, float nearZ, float farZ) {
    return Raw(time, stdfmt::kOpFog, {colour, F(nearZ), F(farZ)});
}

StdScript& StdScript::MoveFog(int32_t time, int32_t frames, int32_t mode, uint32_t colour,
                              float nearZ, float farZ) {
    return Raw(time, stdfmt::kOpMoveFog, {I(frames), I(mode), colour, F(nearZ), F(farZ)});
}

// The end point goes between the two control points, in the file as in the parameters. The second
// word, where the Move instructions carry their mode, is fixed at 0. With frames and three vectors
// this makes 11 words.
StdScript& StdScript::CurvePosition(int32_t time, int32_t frames, FVector control1, FVector end,
                                    FVector control2) {
    return Raw(time, stdfmt::kOpCurvePosition,
               Join(Join(Join({I(frames), 0}, Vec(control1)), Vec(end)), Vec(control2)));
}

// Same word order as CurvePosition, with the end point in the middle.
StdScript& StdScript::CurveFacing(int32_t time, int32_t frames, FVector control1, FVector end,
                                  FVector control2) {
    return Raw(time, stdfmt::kOpCurveFacing,
               Join(Join(Join({I(frames), 0}, Vec(control1)), Vec(end)), Vec(control2)));
}

StdScript& StdScript::Sway(int32_t time, int32_t mode) {
    return Raw(time, stdfmt::kOpSway, {I(mode)});
}

StdScript& StdScript::ClearColour(int32_t time, uint32_t colour) {
    return Raw(time, stdfmt::kOpClearColour, {colour});
}

StdScript& StdScript::Sprite(int32_t time, int32_t slot, int32_t script, int32_t layer) {
    return Raw(time, stdfmt::kOpSprite, {I(slot), I(script), I(layer)});
}

StdScript& StdScript::Nop(int32_t time) {
    return Raw(time, stdfmt::kOpNop, {});
}

StdScript& StdScript::LabelMark(int32_t time, int32_t label) {
    return Raw(time, stdfmt::kOpLabel, {I(label)});
}

StdScript& StdScript::Meshes(int32_t time, int32_t mode) {
    return Raw(time, stdfmt::kOpMeshes, {I(mode)});
}

StdScript& StdScript::MoveUp(int32_t time, int32_t frames, int32_t mode, FVector to) {
    return Raw(time, stdfmt::kOpMoveUp, Join({I(frames), I(mode)}, Vec(to)));
}

StdScript& StdScript::Interrupt(int32_t time, int32_t n) {
    return Raw(time, stdfmt::kOpInterrupt, {I(n)});
}

StdScript& StdScript::DrawDistance(int32_t time, float distance) {
    return Raw(time, stdfmt::kOpDrawDistance, {F(distance)});
}

StdScript& StdScript::MoveFov(int32_t time, int32_t frames, int32_t mode, float radians) {
    return Raw(time, stdfmt::kOpMoveFov, {I(frames), I(mode), F(radians)});
}

std::vector<uint8_t> StdScript::Bytes(bool close) const {
    std::vector<uint8_t> out;
    for (const Record& r : records_) {
        const size_t bytes = stdfmt::kRecHeadSize + 4 * r.words.size();
        AppendU32(out, static_cast<uint32_t>(r.time));
        AppendI16(out, r.op);
        // Without an override, the size covers the head and the words, so a reader can step to the
        // next record by it.
        AppendI16(out, r.size.value_or(static_cast<int16_t>(bytes)));
        for (size_t k = 0; k < r.words.size(); ++k) {
            uint32_t w = r.words[k];
            // Only the first word of a labelled record is replaced; a jump's second word, the
            // target time, passes through. An empty label name means no lookup, so the word is
            // written as stored.
            if (k == 0 && !r.label.empty()) {
                const auto it = labels_.find(r.label);
                // An unknown label is a mistake in the calling code, so it throws instead of
                // writing a wrong target.
                if (it == labels_.end()) throw std::logic_error("no label " + r.label);
                w = it->second;
            }
            AppendU32(out, w);
        }
    }
    // The closing Stop at time -1 is added to the output only. It is not in records_ or size_, so
    // repeated calls give the same bytes and labels do not move.
    if (close) {
        AppendU32(out, static_cast<uint32_t>(-1));
        AppendI16(out, stdfmt::kOpStop);
        AppendI16(out, stdfmt::kRecHeadSize);
    }
    return out;
}

// ---------------------------------------------------------------------------
// File

uint32_t StdFileDef::InstanceOffset() const {
    // Skips the header and one 4-byte table entry per object, then adds up the objects. This is
    // the same sum Build uses for the table, so the instances start where the last object ends.
    size_t at = stdfmt::kOffObjectTable + 4 * objects.size();
    for (const StdObjectDef& o : objects) at += ObjectBytes(o);
    return static_cast<uint32_t>(at);
}

uint32_t StdFileDef::ScriptOffset() const {
    // The extra one is the closing instance, which is written at full size.
    return InstanceOffset() + static_cast<uint32_t>((instances.size() + 1) * stdfmt::kInstSize);
}

std::vector<uint8_t> StdFileDef::Build() const {
    using namespace stdfmt;
    std::vector<uint8_t> out;
    size_t quads = 0;
    for (const StdObjectDef& o : objects) quads += o.quads.size();
    AppendI16(out, static_cast<int16_t>(objects.size()));
    // An override changes the count in the header, not the quads written.
    AppendI16(out, quadCount.value_or(static_cast<int16_t>(quads)));
    AppendU32(out, InstanceOffset());
    AppendU32(out, ScriptOffset());
    AppendU32(out, 0);
    char name[kAnmNameSize] = {};
    // Longer names are cut to kAnmNameSize - 1 bytes and shorter ones padded with zeros. The last
    // byte keeps its zero from the initialiser, so the name always ends within its field.
    std::strncpy(name, anm.c_str(), kAnmNameSize - 1);
    out.insert(out.end(), name, name + kAnmNameSize);
    // at runs ahead of the output: it gives where each object will start once the whole table is
    // written, so the objects must follow in this same order.
    size_t at = kOffObjectTable + 4 * objects.size();
    for (const StdObjectDef& o : objects) {
        AppendU32(out, static_cast<uint32_t>(at));
        at += ObjectBytes(o);
    }
    for (const StdObjectDef& o : objects) {
        AppendI16(out, 0);
        out.push_back(o.layer);
        out.push_back(0);
        AppendU32(out, static_cast<uint32_t>(o.neverCulled));
        PutVec(out, o.centre);
        PutVec(out, o.size);
        for (const StdQuadDef& q : o.quads) {
            AppendI16(out, q.type);
            // As with script records, an override alters the stated size while the quad's fields
            // are still written in full.
            AppendI16(out, q.size.value_or(kQuadSize));
            AppendI16(out, q.script);
            AppendI16(out, 0);
            PutVec(out, q.pos);
            AppendF32(out, q.width);
            AppendF32(out, q.height);
        }
        // Type -1 closes the quad list, also for an object without quads. These are the 4 bytes
        // ObjectBytes adds.
        AppendI16(out, -1);
        AppendI16(out, 0);
    }
    for (const StdInstanceDef& i : instances) {
        AppendI16(out, i.object);
        AppendI16(out, 0);
        PutVec(out, i.pos);
    }
    // Object number -1 closes the instance list. With the 14 zeros it takes 16 bytes, as much as
    // an ordinary instance (2 + 2 + 12), which ScriptOffset relies on.
    AppendI16(out, -1);
    for (int k = 0; k < 14; ++k) out.push_back(0);
    // this-> is needed because the plain name would already mean the vector being declared. Jump
    // targets in these bytes count from the start of the script, so they need no change when it is
    // placed in the file.
    const std::vector<uint8_t> script = this->script.Bytes();
    out.insert(out.end(), script.begin(), script.end());
    return out;
}
