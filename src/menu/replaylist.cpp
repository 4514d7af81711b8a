/*
 * Reads replay headers into entries, formats entries as fixed-width text rows, and keeps the list
 * that a scan fills while another thread reads it. Load parses one file into an entry, and Row
 * tests it with Printable before any table lookup, then picks the field layout. The scan stores
 * each result through Set, polls the stop flag between files and announces its end through the
 * finished flag.
 */
#include "menu/replaylist.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "game/replay.h"
#include "platform/paths.h"

namespace replaylist {

namespace {

template <size_t N>
bool InTable(int v, const char* const (&)[N]) {
    return v >= 0 && v < static_cast<int>(N);
}

std::tm LocalTime(int64_t date) {
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Text past 255 characters is cut, and the terminator is kept.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Name, date and the fields after them, as the numbered rows print them.
std::string Fields(const char* name, const rpyfmt::DataHeader& d, const char* stage) {
    const std::tm t = LocalTime(d.date);
    // tm_year counts from 1900 and tm_mon from 0, so 2024 is stored as 124 and prints as 24, and
    // month 0 prints as 01.
    return Format("%.8s %.2d/%.2d/%.2d %.2d:%.2d %s %s %s %s %2.1f%%", name, t.tm_year % 100,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, kCharas[d.chara],
                  kShotTypes[d.stones[0]], kDifficulties[d.rank], stage, d.slowRate);
}

std::string SpellFields(const rpyfmt::DataHeader& d) {
    const std::tm t = LocalTime(d.date);
    return Format("%.8s %.2d/%.2d/%.2d %.2d:%.2d %s %s SpellPr %3d %2.1f%%", d.name,
                  t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  kCharas[d.chara], kShotTypes[d.stones[0]], d.practiceCard + 1, d.slowRate);
}

// The in-game list's shorter fields: name, date, character, then the
// difficulty and stage, or the practised card.
std::string PauseFields(const rpyfmt::DataHeader& d, bool spell) {
    const std::tm t = LocalTime(d.date);
    if (spell)
        return Format("%.8s %.2d/%.2d/%.2d %s Sp %3d", d.name, t.tm_year % 100, t.tm_mon + 1,
                      t.tm_mday, kCharas[d.chara], d.practiceCard + 1);
    return Format("%.8s %.2d/%.2d/%.2d %s %s %s", d.name, t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
                  kCharas[d.chara], kShortDifficulties[d.rank], kReplayStages[d.stage]);
}

}  // namespace

std::string SlotFile(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, kSlotFormat, slot);
    return name;
}

std::unique_ptr<ReplayEntryInf> Load(const std::string& file) {
    std::vector<uint8_t> bytes;
    if (replay::ReadFile(file.c_str(), bytes) != 0) return nullptr;
    replay::Parsed parsed;
    if (replay::Parse(bytes.data(), bytes.size(), parsed) != 0) return nullptr;
    auto e = std::make_unique<ReplayEntryInf>();
    e->file = file;
    e->data = parsed.Data();
    for (int n = 0; n < rpyfmt::kStages; ++n) {
        e->present[n] = parsed.stages[n].present;
        // Only stages the replay holds have a header to copy; the others keep their zeroed one.
        if (e->present[n]) e->headers[n] = parsed.Header(n);
    }
    return e;
}

bool Printable(const ReplayEntryInf& e) {
    const rpyfmt::DataHeader& d = e.data;
    if (!InTable(d.chara, kCharas) || !InTable(d.stones[0], kShotTypes)) return false;
    // Spell practice rows print the card number instead of difficulty and stage, so those two
    // indices need no check here.
    if (e.IsSpellPractice()) return true;
    return InTable(d.rank, kDifficulties) && InTable(d.stage, kReplayStages);
}

std::string Row(int slot, const ReplayEntryInf* e, RowKind kind) {
    if (e == nullptr || !Printable(*e)) {
        switch (kind) {
            case RowKind::kUser:
                // Returned as it stands, not through Format, so its percent sign is single where
                // the numbered row doubles it.
                return "User  -------- --/--/-- --:-- ------ ------- ------- --- ---%";
            case RowKind::kPause:
                return Format("No.%.2d -------- --/--/-- ------ -- St-", slot);
            case RowKind::kNumbered:
                break;
        }
        return Format("No.%.2d -------- --/--/-- --:-- ------ ------- ------- --- ---%%", slot);
    }
    if (kind == RowKind::kPause)
        return Format("No.%.2d ", slot) + PauseFields(e->data, e->IsSpellPractice());
    const std::string fields = e->IsSpellPractice()
                                   ? SpellFields(e->data)
                                   : Fields(e->data.name, e->data, kReplayStages[e->data.stage]);
    if (kind == RowKind::kUser) return e->file + "  " + fields;
    return Format("No.%.2d ", slot) + fields;
}

std::string SavingRow(int slot, const rpyfmt::DataHeader& d, RowKind kind) {
    ReplayEntryInf e;
    e.data = d;
    // Nine bytes: eight blanks and the terminator.
    std::memcpy(e.data.name, "        ", 9);
    if (kind != RowKind::kPause) {
        // Clearing the flags drops the spell practice bit, so Row takes the ordinary layout, which
        // has a stage column.
        e.data.flags = 0;
        e.data.stage = 3;
    }
    return Row(slot, &e, kind);
}

}  // namespace replaylist

void ReplayListInf::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& e : entries_) e.reset();
}

std::shared_ptr<const ReplayEntryInf> ReplayListInf::Get(int i) const {
    if (i < 0 || i >= replaylist::kEntries) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Copies the pointer under the lock. The entry itself is const and stays alive for the caller
    // even if Set or Clear replaces it meanwhile.
    return entries_[i];
}

void ReplayListInf::Set(int i, std::unique_ptr<ReplayEntryInf> e) {
    if (i < 0 || i >= replaylist::kEntries) return;
    std::lock_guard<std::mutex> guard(lock_);
    entries_[i] = std::move(e);
}

void ReplayListInf::ScanSlots() {
    for (int slot = 1; slot <= replaylist::kSlots; ++slot) {
        if (stop_.load(std::memory_order_acquire)) break;
        // Slots count from 1 and entries from 0, so slot 25 fills entry 24. A file that fails to
        // load stores null, which also empties what the entry held before.
        Set(slot - 1, replaylist::Load(replaylist::SlotFile(slot)));
    }
}

void ReplayListInf::Scan() {
    ScanSlots();
    if (!stop_.load(std::memory_order_acquire)) {
        const std::vector<std::string> names = plat::ListFolder(
            replay::Path(""), replaylist::kUserPattern, replaylist::kUserFiles);
        int index = replaylist::kSlots;
        for (const std::string& name : names) {
            if (stop_.load(std::memory_order_acquire)) break;
            Set(index++, replaylist::Load(name));
        }
    }
    // The stop flag is cleared before finished is published, so a thread that sees Finished() also
    // sees the request gone. A stopped scan reports finished as well.
    stop_.store(false, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
}
