// Builds stage background files (.std) byte for byte, in the layout of
// src/game/std_format.h: objects of sprite quads, their instances, and the
// camera script. Tests use the raw forms to make malformed files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/mathutil.h"

struct StdQuadDef {
    int16_t type = 0;  // 0 drawn; others animated only
    int16_t script = 0;
    FVector pos{};
    float width = 0.0f;  // nonzero: scaled to this size
    float height = 0.0f;
    std::optional<int16_t> size;  // record size; 28 unless set
};

struct StdObjectDef {
    uint8_t layer = 0;
    int32_t neverCulled = 0;
    FVector centre{};
    FVector size{};
    std::vector<StdQuadDef> quads;
};

struct StdInstanceDef {
    int16_t object = 0;
    FVector pos{};
};

// The script: records appended in order, each (time, instruction, size,
// arguments). Bytes() appends the closing record of negative time.
class StdScript {
  public:
    // Any record; `size` overrides the size field (the stream still holds
    // 8 + 4 x words bytes), for records that must be malformed.
    StdScript& Raw(int32_t time, int16_t op, std::vector<uint32_t> words,
                   std::optional<int16_t> size = std::nullopt);

    StdScript& Stop(int32_t time);
    // Label names the byte offset of the next record; jumps may name labels
    // placed before or after them.
    StdScript& Label(const std::string& name);
    StdScript& Jump(int32_t time, const std::string& label, int32_t targetTime);
    StdScript& Position(int32_t time, FVector p);
    StdScript& MovePosition(int32_t time, int32_t frames, int32_t mode, FVector to);
    StdScript& Facing(int32_t time, FVector f);
    StdScript& MoveFacing(int32_t time, int32_t frames, int32_t mode, FVector to);
    StdScript& Up(int32_t time, FVector u);
    StdScript& Fov(int32_t time, float radians);
    StdScript& Fog(int32_t time, uint32_t colour, float nearZ, float farZ);
    StdScript& MoveFog(int32_t time, int32_t frames, int32_t mode, uint32_t colour, float nearZ,
                       float farZ);
    StdScript& CurvePosition(int32_t time, int32_t frames, FVector control1, FVector end,
                             FVector control2);
    StdScript& CurveFacing(int32_t time, int32_t frames, FVector control1, FVector end,
                           FVector control2);
    StdScript& Sway(int32_t time, int32_t mode);
    StdScript& ClearColour(int32_t time, uint32_t colour);
    StdScript& Sprite(int32_t time, int32_t slot, int32_t script, int32_t layer);
    StdScript& Nop(int32_t time);
    StdScript& LabelMark(int32_t time, int32_t label);  // instruction 16
    StdScript& Meshes(int32_t time, int32_t mode);
    StdScript& MoveUp(int32_t time, int32_t frames, int32_t mode, FVector to);
    StdScript& Interrupt(int32_t time, int32_t n);
    StdScript& DrawDistance(int32_t time, float distance);
    StdScript& MoveFov(int32_t time, int32_t frames, int32_t mode, float radians);

    uint32_t Here() const { return size_; }
    // The records, with the closing one (time -1, a stop) unless left out.
    std::vector<uint8_t> Bytes(bool close = true) const;

  private:
    struct Record {
        int32_t time;
        int16_t op;
        std::vector<uint32_t> words;
        std::optional<int16_t> size;
        std::string label;  // its first word takes the label's offset
    };
    StdScript& Add(Record r);

    std::vector<Record> records_;
    std::map<std::string, uint32_t> labels_;
    uint32_t size_ = 0;
};

struct StdFileDef {
    std::string anm;  // the stage .anm the quads' scripts come from
    std::vector<StdObjectDef> objects;
    std::vector<StdInstanceDef> instances;
    StdScript script;
    std::optional<int16_t> quadCount;  // the header's; the real count unless set

    std::vector<uint8_t> Build() const;
    // Where Build puts the script and the instance list.
    uint32_t ScriptOffset() const;
    uint32_t InstanceOffset() const;
};
