#include "tools/lib/demo_records.h"

#include <cstdio>

#include "tools/lib/demo_menu.h"
#include "tools/lib/image_builder.h"

namespace {

// The screen layer drawn last, after the menus' printed text: a banner that
// comes during the ranking entry covers the letters under it.
constexpr int kScreenLayer = 36;
// The banner's place: the playfield's lower part, clear of the player's
// start and the side panel.
constexpr float kBannerX = 224.0f;
constexpr float kBannerY = 400.0f;

// Slides in from the left, stays, fades out by itself before the next one.
AnmScript Slide(int sprite, float y, float scaleX, float scaleY) {
    AnmScript s;
    s.Sprite(0, sprite)
        .Layer(0, kScreenLayer)
        .Pos(0, kBannerX - 160.0f, y)
        .Scale(0, scaleX, scaleY)
        .Alpha(0, 0)
        .MoveTo(0, 20, 0, kBannerX, y)
        .FadeTo(0, 20, 0, 255)
        .FadeTo(210, 20, 0, 0)
        .Delete(230);
    return s;
}

const char* const kCharas[] = {"アオゼル", "ヴェルキン"};
const char* const kStoneNames[] = {"紅石", "紅石・改", "蒼石", "蒼石・改",
                               "黄石", "黄石・改", "翠石", "翠石・改"};
const char* const kRankNames[] = {"Easy", "Normal", "Hard", "Lunatic"};

struct Track {
    const char* file;
    const char* title;
};
// Row i is the music the game marks heard as number i: the title, the
// stages' and bosses' music (one demo track), the ranking.
const Track kTrackTitles[] = {
    {"qelo_01", "タイトル曲　デモの調べ"},   {"qelo_02", "一面のテーマ　デモの道"},
    {"qelo_03", "一面ボスのテーマ"},         {"qelo_04", "二面のテーマ　デモの森"},
    {"qelo_05", "二面ボスのテーマ"},         {"qelo_06", "三面のテーマ　デモの城"},
    {"qelo_07", "三面ボスのテーマ"},         {"zobiq_08", "ランキング曲　デモの記録"},
};

}  // namespace

AnmFile DemoTrophyAnm() {
    AnmEntry bar = AnmEntry::Embedded(
        GradientImage(64, 16, 0xE0203050u, 0xE0506090u, GradientDir::Vertical));
    bar.AddSprite(0, 0, 64, 16);  // sprite 0
    bar.AddScript(Slide(0, kBannerY, 5.5f, 4.0f));
    for (int n = 1; n < 7; ++n) bar.AddScript(AnmScript().Delete(0));
    // Text lines are printed into this texture at twice the screen's scale.
    AnmEntry text = AnmEntry::Dynamic("@trophy", 1024, 128);
    text.AddSprite(0, 0, 1024, 48);   // sprite 1: the title
    text.AddSprite(0, 64, 1024, 48);  // sprite 2: the caption
    text.AddScript(Slide(1, kBannerY - 12.0f, 0.5f, 0.5f));
    text.AddScript(Slide(2, kBannerY + 12.0f, 0.5f, 0.5f));
    AnmFile file;
    file.Add(std::move(bar));
    file.Add(std::move(text));
    return file;
}

std::vector<uint8_t> DemoTrophyText() {
    std::vector<std::string> lines = {"# demo achievements"};
    auto add = [&](int n, const std::string& title, const std::string& hint,
                   const std::string& done) {
        char id[16];
        std::snprintf(id, sizeof id, "@%d", n);
        lines.push_back(id);
        lines.push_back(title);
        lines.push_back(hint);
        lines.push_back("条件はまだ秘密です");
        lines.push_back("");  // skipped: the next line takes its place
        lines.push_back("がんばりましょう");
        lines.push_back(done);
        lines.push_back("おめでとうございます");
        lines.push_back("記録に残りました");
    };
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 8; ++s) {
            const std::string who = std::string(kCharas[c]) + "と" + kStoneNames[s];
            add(c * 8 + s, who + "の旅路", who + "でクリアする",
                who + "でゲームをクリアした");
        }
    }
    for (int r = 0; r < 4; ++r) {
        add(16 + r, std::string(kRankNames[r]) + "の覚悟",
            std::string(kRankNames[r]) + "をコンティニューなしでクリア",
            std::string(kRankNames[r]) + "をコンティニューなしでクリアした");
    }
    for (int r = 0; r < 4; ++r) {
        add(20 + r, std::string(kRankNames[r]) + "の極み",
            std::string(kRankNames[r]) + "をノーミスでクリア",
            std::string(kRankNames[r]) + "をノーミス・ノーコンティニューでクリアした");
    }
    lines.push_back("\\");
    return BuildTextTable(lines);
}

const std::vector<std::string>& DemoMusicRoomTracks() {
    static const std::vector<std::string> tracks = [] {
        std::vector<std::string> out;
        for (const Track& t : kTrackTitles) out.push_back(t.file);
        return out;
    }();
    return tracks;
}

std::vector<uint8_t> DemoMusicComments() {
    std::vector<std::string> lines = {"# demo music comments"};
    int number = 0;
    for (const Track& t : kTrackTitles) {
        ++number;
        lines.push_back(std::string("@") + t.file);
        lines.push_back(t.title);
        for (int k = 1; k <= 8; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "%d曲目のコメント %d行目", number, k);
            lines.push_back(line);
        }
    }
    lines.push_back("\\");
    return BuildTextTable(lines);
}

std::vector<ArcSource> DemoRecordsFiles() {
    return {
        {"trophy.anm", DemoTrophyAnm().Build()},
        {"trophy_tr.txt", DemoTrophyText()},
        {"musiccmt_tr.txt", DemoMusicComments()},
    };
}
