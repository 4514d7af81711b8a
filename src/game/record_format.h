// The two files the game writes about play: replays (.rpy) and the score file
// with its backup. Layouts, sizes and our scrambler constants, shared by the
// readers, the writers and the tests' builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/config.h"
#include "core/scramble.h"
#include "game/gamestate.h"
#include "game/stonedefaults.h"

namespace rpyfmt {

inline constexpr char kMagic[4] = {'z', 'v', '3', 'z'};
inline constexpr uint16_t kVersion = 4;
inline constexpr int kFileHeaderSize = 48;
inline constexpr int kDataHeaderSize = 256;
inline constexpr int kStageHeaderSize = 672;
inline constexpr int kFrameSize = 6;
inline constexpr int kStages = 4;
inline constexpr int kFramesPerBlock = 36'000;
inline constexpr int kFramesPerSpeedByte = 30;
inline constexpr uint16_t kEndWord = 0xFFFF;
inline constexpr uint32_t kFillerStep = 0xDEADDEADu;
// A body larger than this is refused before anything is allocated: several
// hours of play in every stage.
inline constexpr uint32_t kMaxRawSize = 64u << 20;
// The packed body at its largest: every byte a 9-bit literal, then the
// codec's 14-bit end marker, in whole bytes.
inline constexpr uint32_t kMaxPackedSize =
    static_cast<uint32_t>((uint64_t{kMaxRawSize} * 9 + 14 + 7) / 8);
// Room for the two user blocks a save appends: the information (nine lines
// of at most 255 bytes) and the comment.
inline constexpr uint32_t kMaxUserSize = 4096;
// No file a save writes is larger; a larger one is refused unread.
inline constexpr uint32_t kMaxFileSize = kFileHeaderSize + kMaxPackedSize + kMaxUserSize;
inline constexpr int kMaxNameLength = 255;
inline constexpr char kFolder[] = "replay";

// Saving scrambles with pass A, then pass B; loading undoes B, then A.
inline constexpr ScrambleParams kPassA{0x5C, 0xE1, 0x400, 0x400 * 0x10000};
inline constexpr ScrambleParams kPassB{0x91, 0x3D, 0x100, 0x100 * 0x40000};

struct FileHeader {
    char magic[4];
    uint16_t version;
    uint8_t zero6[2];
    uint32_t zero8;
    uint32_t userOffset;  // 48 + compressed body size
    uint32_t one;
    uint8_t zero20[8];
    uint32_t fileHeaderSize;
    uint32_t dataHeaderSize;
    uint32_t stageHeaderSize;
    uint32_t packedSize;
    uint32_t rawSize;
};
static_assert(sizeof(FileHeader) == kFileHeaderSize);
static_assert(offsetof(FileHeader, userOffset) == 12);
static_assert(offsetof(FileHeader, fileHeaderSize) == 28);
static_assert(offsetof(FileHeader, packedSize) == 40);

struct DataHeader {
    enum : uint8_t { kFlagPractice = 1, kFlagSpellPractice = 2 };
    char name[9];  // padded with spaces, then NUL
    uint8_t zero9;
    uint8_t flags;
    uint8_t zero11;
    uint8_t reserved12[4];
    int64_t date;
    uint64_t score;
    ConfigInf config;
    float slowRate;
    int32_t stageCount;
    int32_t chara;
    int32_t stones[4];  // main, normal, slow, sub
    uint8_t followsMain[4];
    int32_t rank;
    int32_t stage;  // when saved
    int32_t continues;
    int32_t practiceCard;  // -1 none
};
static_assert(sizeof(DataHeader) == kDataHeaderSize);
static_assert(std::is_trivially_copyable_v<DataHeader>);
static_assert(offsetof(DataHeader, date) == 16);
static_assert(offsetof(DataHeader, config) == 32);
static_assert(offsetof(DataHeader, slowRate) == 208);
static_assert(offsetof(DataHeader, stones) == 220);
static_assert(offsetof(DataHeader, followsMain) == 236);
static_assert(offsetof(DataHeader, practiceCard) == 252);

struct StageHeader {
    enum : uint32_t { kFlagFreshStart = 1 };
    int16_t stage;
    uint8_t zero2[2];
    uint32_t seed;
    int32_t frames;
    int32_t dataSize;  // frames x 6 + speed bytes
    int32_t playerX;   // 1/128 pixel
    int32_t playerY;
    int32_t focused;
    uint32_t cardClocks[20];  // the spell cards' clock values
    uint8_t sameAsMain[4];    // follows-main flags of the four positions
    GameStatsInf stats;
    uint32_t flags;
    uint8_t reserved668[4];
};
static_assert(sizeof(StageHeader) == kStageHeaderSize);
static_assert(std::is_trivially_copyable_v<StageHeader>);
static_assert(offsetof(StageHeader, cardClocks) == 28);
static_assert(offsetof(StageHeader, sameAsMain) == 108);
static_assert(offsetof(StageHeader, stats) == 112);
static_assert(offsetof(StageHeader, flags) == 664);

struct Frame {
    uint16_t held;
    uint16_t pressed;
    uint16_t released;

    bool IsEnd() const { return held == kEndWord && pressed == kEndWord && released == kEndWord; }
};
static_assert(sizeof(Frame) == kFrameSize);

inline constexpr char kUserTag[4] = {'U', 'S', 'E', 'R'};
inline constexpr uint32_t kUserInfo = 0;
inline constexpr uint32_t kUserComment = 1;

}  // namespace rpyfmt

namespace scorefmt {

inline constexpr char kMagic[4] = {'T', 'R', '0', '2'};
inline constexpr uint32_t kVersion = 2050;
inline constexpr int kHeaderSize = 44;
inline constexpr uint32_t kHistorySize = 224;
inline constexpr uint32_t kRecordSize = 14656;
inline constexpr uint32_t kStatusSize = 456;
inline constexpr uint32_t kImageSize = 278936;
inline constexpr uint16_t kChunkVersion = 128;
inline constexpr int kChunkHeaderSize = 12;
inline constexpr int kCharas = 2;
inline constexpr int kStones = 9;
inline constexpr int kSharedChara = 2;
inline constexpr int kRanks = 7;
inline constexpr int kRows = 10;
inline constexpr int kCards = 50;
inline constexpr int kPracticeStages = 5;
inline constexpr int kMaxCount = 9'999'999;
inline constexpr int kMaxClears = 99'999;
inline constexpr int kUnlockStack = 16;
inline constexpr int kUnlockFlags = 64;
inline constexpr char kMainFile[] = "scoreqelo.dat";
inline constexpr char kBackupFile[] = "scoreqelobak.dat";

// The whole compressed body in one pass.
inline constexpr ScrambleParams kBodyParams{0xA7, 0x35, 0x800, 0x800 * 0x8000};

// Equipped stones until the player picks others: the stones' own defaults.
static_assert(kStoneDefaultCharas == kCharas);
inline constexpr const auto& kDefaultEquipment = kDefaultStones;

struct FileHeader {
    char magic[4];
    uint32_t fileSize;
    uint32_t version;
    uint32_t historySize;
    uint32_t recordSize;
    uint32_t statusSize;
    uint32_t imageSize;
    uint32_t zero28;
    uint32_t one32;
    uint32_t packedSize;
    uint32_t rawSize;
};
static_assert(sizeof(FileHeader) == kHeaderSize);

struct ChunkHeader {
    char tag[2];
    uint16_t version;
    uint32_t sum;  // unsigned bytes from offset 8 to the chunk's end
    uint32_t size;
};
static_assert(sizeof(ChunkHeader) == kChunkHeaderSize);

struct RankingRow {
    uint64_t score;
    uint8_t stage;
    uint8_t continues;
    char name[10];
    uint8_t unused20[4];
    int64_t date;
    float slowRate;
    uint8_t unused36[4];
};
static_assert(sizeof(RankingRow) == 40);

struct CardHistory {
    char name[192];
    uint32_t counters[4];
    int32_t card;
    int32_t difficulty;
    uint64_t bestPractice;
};
static_assert(sizeof(CardHistory) == kHistorySize);

struct PracticeEntry {
    uint64_t score;
    uint8_t cleared;
    uint8_t zero[7];
};
static_assert(sizeof(PracticeEntry) == 16);

struct RecordChunk {
    ChunkHeader header;
    int32_t chara;
    int32_t mainStone;
    int32_t unused20;
    RankingRow ranking[kRanks][kRows];
    CardHistory history[kCards];
    int32_t playCount;
    int32_t unused14028;
    int64_t playTime;  // hundredths of a second
    int32_t clears[kRanks];
    int32_t clearsNoContinue[kRanks];
    PracticeEntry practice[kRanks * kPracticeStages];
};
static_assert(sizeof(RecordChunk) == kRecordSize);
static_assert(offsetof(RecordChunk, ranking) == 24);
static_assert(offsetof(RecordChunk, history) == 2824);
static_assert(offsetof(RecordChunk, playCount) == 14024);
static_assert(offsetof(RecordChunk, playTime) == 14032);
static_assert(offsetof(RecordChunk, clears) == 14040);
static_assert(offsetof(RecordChunk, practice) == 14096);

struct StatusChunk {
    ChunkHeader header;
    char name[10];
    uint8_t settings22[16];
    uint8_t heard[32];
    int16_t setting70;
    uint8_t settings72[8];
    int64_t playTime;
    uint8_t counters[128];
    uint8_t unlocked[kUnlockFlags];
    int32_t equipment[kCharas][4];
    int32_t allClear[kStones];  // stones owned: 1 once a stone cleared the game, 9 for id 8
    int32_t used[kStones];      // stones in use, recounted by the stone menu
    uint8_t random384[32];
    uint8_t spare416[2];
    uint8_t random418[32];
    uint8_t tail[6];
};
static_assert(sizeof(StatusChunk) == kStatusSize);
static_assert(offsetof(StatusChunk, heard) == 38);
static_assert(offsetof(StatusChunk, playTime) == 80);
static_assert(offsetof(StatusChunk, unlocked) == 216);
static_assert(offsetof(StatusChunk, equipment) == 280);
static_assert(offsetof(StatusChunk, allClear) == 312);
static_assert(offsetof(StatusChunk, random384) == 384);
static_assert(offsetof(StatusChunk, random418) == 418);

// The chunks of one image, in the order of the image (and of a saved body).
struct Chunks {
    RecordChunk records[kCharas][kStones];
    RecordChunk shared;
    StatusChunk status;
};
// The image's 16 bytes of bookkeeping come before its chunks.
static_assert(sizeof(Chunks) + 16 == kImageSize);
static_assert(std::is_trivially_copyable_v<Chunks>);

// The largest raw body a file may claim: every chunk once.
inline constexpr uint32_t kMaxRawSize = sizeof(Chunks);
// The packed body at its largest: every byte a 9-bit literal, then the
// codec's 14-bit end marker, in whole bytes.
inline constexpr uint32_t kMaxPackedSize =
    static_cast<uint32_t>((uint64_t{kMaxRawSize} * 9 + 14 + 7) / 8);
// No file a save writes is larger; a larger one is refused unread.
inline constexpr uint32_t kMaxFileSize = kHeaderSize + kMaxPackedSize;

}  // namespace scorefmt
