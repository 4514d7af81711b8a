#include "tools/demo/demo_records.h"

#include <cstdio>

#include "tools/demo/demo_menu.h"
#include "tools/format/image_builder.h"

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
    const char* name;
    const char* comment[8];
};
// Row i is the music the game marks heard as number i: the title, the
// stages' and bosses' music, the ranking's (which the game-over menu plays
// too). Rows list "No.%2d  " and the name, as the unheard rows do, and the
// name is no longer than their eleven marks; a comment line holds at most 28
// full-width characters, so the panel under the list takes it.
const Track kTrackTitles[] = {
    {"qelo_01",
     "碧瑠燐石郷",
     {"タイトル画面のテーマです。", "石の光がゆっくり目を覚ます、そんな朝の景色を思って",
      "書きました。少し明るい短調の響きに、旅立つ前の",
      "胸の高鳴りと、ほんの少しの不安を混ぜています。",
      "流れるアルペジオは、きらめく石のつもりです。",
      "何度も聞くことになる曲なので、耳が疲れないよう", "音数はぐっと控えめにしました。",
      "ここから、碧瑠燐石郷の旅が始まります。"}},
    {"qelo_02",
     "霧に沈む石の森",
     {"一面のテーマです。", "霧の立ちこめる森を、木々の間を縫って飛んでいく",
      "場面の曲です。最初の面なので、軽快なテンポで", "気持ちよく飛べることを第一に考えました。",
      "旋律はあえて素直に、覚えやすさ重視です。", "後半で音がひとつ高く跳ねるところが、",
      "作った本人のひそかなお気に入り。", "森の奥で、何かが待っているようです……"}},
    {"qelo_03",
     "紅い石の守り手",
     {"一面ボスのテーマです。", "森の奥で紅石を守る者との、最初の戦いの曲です。",
      "和声的短音階の少し妖しい響きで、相手がただ者では", "ないことを伝えようとしました。",
      "刻むハイハットと速いアルペジオで、弾幕の密度に", "負けない勢いをつけています。",
      "最初のボスですが、手加減はしていません。", "曲も、弾も。"}},
    {"qelo_04",
     "風渡る碧の平原",
     {"二面のテーマです。", "森を抜けると、風の吹きわたる広い平原に出ます。",
      "一面より少し落ち着いたテンポにして、", "空の広さを感じてもらえるようにしました。",
      "明るめの響きは、旅の途中のひと休みのようです。",
      "とはいえ、敵の数はどんどん増えていきます。", "のんびり聞いていると、弾に当たりますよ。",
      "平原の向こうに、月が昇り始めました。"}},
    {"qelo_05",
     "月下の蒼石使い",
     {"二面ボスのテーマです。", "月明かりの下、蒼石を操る相手との戦いです。",
      "テンポを一気に上げ、バスドラムも倍にしました。",
      "冷たく鋭い弾幕に合わせて、旋律も高い所から", "切り込むように作っています。",
      "一度聞いたら忘れられない曲を目指しました。", "この曲が流れたら、集中してください。",
      "ここからが本番です。"}},
    {"qelo_06",
     "燐光の回廊",
     {"三面のテーマです。", "燐光が淡く灯る、石造りの長い回廊を進みます。",
      "同じ音を二度ずつ鳴らす旋律で、足音の響くような", "閉ざされた空間を表してみました。",
      "最後の道中なので、少し寂しげな響きも", "混ぜています。",
      "回廊の先で、石郷の主が待っています。", "あともうひと頑張りです。"}},
    {"qelo_07",
     "石郷を統べる者",
     {"三面ボスのテーマです。", "碧瑠燐石郷を統べる者との、最後の戦いの曲です。",
      "体験版の中でいちばん速い曲です。緊張感を", "最後まで切らさないよう、旋律は何度も",
      "高音へ駆け上がります。", "ここまで来てくださった方への感謝も込めて、",
      "全力でお相手します。", "どうか、最後まで諦めずに。"}},
    {"zobiq_08",
     "星降る夜の記録",
     {"ランキングとゲームオーバーの曲です。", "激しい戦いの後に、ひと息ついてもらうための曲です。",
      "長調のゆったりした調べに、ハイハットだけが静かに", "時を刻んでいます。",
      "スコアを眺めながら、旅を振り返ってください。",
      "うまくいかなかった日にも、この曲が流れます。", "それもまた、旅の記録のひとつです。",
      "また次の旅でお会いしましょう。"}},
};

}  // namespace

AnmFile DemoTrophyAnm() {
    // Opaque: the banner may come over a menu's large words, which would
    // show through between its small letters.
    AnmEntry bar =
        AnmEntry::Embedded(GradientImage(64, 16, 0xFF203050u, 0xFF506090u, GradientDir::Vertical));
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
        lines.push_back("まだ達成していません");
        lines.push_back("");  // skipped: the next line takes its place
        lines.push_back("がんばりましょう");
        lines.push_back(done);
        lines.push_back("おめでとうございます");
        lines.push_back("記録に残りました");
    };
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 8; ++s) {
            const std::string who = std::string(kCharas[c]) + "と" + kStoneNames[s];
            add(c * 8 + s, who + "の旅路", who + "でクリアする", who + "でゲームをクリアした");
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
    std::vector<std::string> lines = {"# qelo music room"};
    int number = 0;
    for (const Track& t : kTrackTitles) {
        ++number;
        char title[80];
        std::snprintf(title, sizeof title, "No.%2d  %s", number, t.name);
        lines.push_back(std::string("@") + t.file);
        lines.push_back(title);
        for (const char* line : t.comment) lines.push_back(line);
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
