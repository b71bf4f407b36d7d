/*
 * Derives a whole demo application from its number alone, so the same number gives the same bundle
 * each time. The number picks a row of a fixed name table and, by its remainders, the file
 * formats, version and colour. writeSamples goes through the numbers from 0, asks for the
 * subfolder and the description of each, and hands both to write, which puts the bundle on disk.
 * Numbers must not be negative, since they serve as array positions.
 */
#include "samples/SampleApps.h"

#include <QDir>

#include <array>

namespace tessera::samples {
namespace {

// The rows below fill these fields by position, so the order here has to match theirs. The names
// are UTF-8, the category plain ASCII.
struct Name {
    const char* english;
    const char* chinese;
    const char* german;
    const char* french;
    const char* japanese;
    const char* spanish;
    const char* category;
};

// The position of a row decides more than its name: inserting one shifts the formats, versions and
// colours of those after it. The count has to equal the number of rows, because a larger one would
// add rows of null pointers.
constexpr std::array<Name, 48> kNames = {{
    {"Notes", "笔记", "Notizen", "Notes", "メモ", "Notas", "productivity"},
    {"Calendar", "日历", "Kalender", "Calendrier", "カレンダー", "Calendario", "productivity"},
    {"Mail", "邮件", "Mail", "Mail", "メール", "Correo", "productivity"},
    {"Maps", "地图", "Karten", "Plans", "マップ", "Mapas", "navigation"},
    {"Photos", "照片", "Fotos", "Photos", "写真", "Fotos", "photography"},
    {"Music", "音乐", "Musik", "Musique", "ミュージック", "Música", "music"},
    {"Weather", "天气", "Wetter", "Météo", "天気", "Tiempo", "weather"},
    {"Calculator", "计算器", "Rechner", "Calculette", "計算機", "Calculadora", "utilities"},
    {"Clock", "时钟", "Uhr", "Horloge", "時計", "Reloj", "utilities"},
    {"Chess", "国际象棋", "Schach", "Échecs", "チェス", "Ajedrez", "board-games"},
    {"Sudoku", "数独", "Sudoku", "Sudoku", "数独", "Sudoku", "puzzle-games"},
    {"Paint", "画图", "Malen", "Peinture", "ペイント", "Pintura", "graphics-design"},
    {"Terminal", "终端", "Terminal", "Terminal", "ターミナル", "Terminal", "developer-tools"},
    {"Editor", "编辑器", "Editor", "Éditeur", "エディタ", "Editor", "developer-tools"},
    {"Books", "图书", "Bücher", "Livres", "ブック", "Libros", "books"},
    {"News", "新闻", "Nachrichten", "Actualités", "ニュース", "Noticias", "news"},
    {"Podcasts", "播客", "Podcasts", "Podcasts", "ポッドキャスト", "Podcasts", "entertainment"},
    {"Contacts", "通讯录", "Kontakte", "Contacts", "連絡先", "Contactos", "productivity"},
    {"Reminders", "提醒事项", "Erinnerungen", "Rappels", "リマインダー", "Recordatorios", "productivity"},
    {"Stocks", "股市", "Aktien", "Bourse", "株価", "Bolsa", "finance"},
    {"Translate", "翻译", "Übersetzen", "Traduire", "翻訳", "Traducir", "reference"},
    {"Dictionary", "词典", "Wörterbuch", "Dictionnaire", "辞書", "Diccionario", "reference"},
    {"Camera", "相机", "Kamera", "Caméra", "カメラ", "Cámara", "photography"},
    {"Preview", "预览", "Vorschau", "Aperçu", "プレビュー", "Vista Previa", "productivity"},
    {"Recorder", "录音机", "Rekorder", "Enregistreur", "レコーダー", "Grabadora", "utilities"},
    {"Solitaire", "纸牌", "Solitär", "Solitaire", "ソリティア", "Solitario", "card-games"},
    {"Mahjong", "麻将", "Mahjong", "Mahjong", "麻雀", "Mahjong", "board-games"},
    {"Fitness", "健身", "Fitness", "Forme", "フィットネス", "Fitness", "healthcare-fitness"},
    {"Journal", "日记", "Tagebuch", "Journal", "ジャーナル", "Diario", "lifestyle"},
    {"Recipes", "菜谱", "Rezepte", "Recettes", "レシピ", "Recetas", "food-and-drink"},
    {"Budget", "记账", "Budget", "Budget", "家計簿", "Presupuesto", "finance"},
    {"Spreadsheet", "表格", "Tabellen", "Tableur", "表計算", "Hoja de Cálculo", "productivity"},
    {"Slides", "幻灯片", "Folien", "Diapositives", "スライド", "Diapositivas", "productivity"},
    {"Writer", "文稿", "Texte", "Textes", "ワープロ", "Textos", "productivity"},
    {"Archive", "归档", "Archiv", "Archives", "アーカイブ", "Archivo", "utilities"},
    {"Monitor", "活动监视器", "Aktivität", "Moniteur", "モニタ", "Monitor", "utilities"},
    {"Browser", "浏览器", "Browser", "Navigateur", "ブラウザ", "Navegador", "productivity"},
    {"Chat", "聊天", "Chat", "Discussion", "チャット", "Chat", "social-networking"},
    {"Video", "视频", "Video", "Vidéo", "ビデオ", "Vídeo", "video"},
    {"Radio", "收音机", "Radio", "Radio", "ラジオ", "Radio", "music"},
    {"Atlas", "地图集", "Atlas", "Atlas", "地図帳", "Atlas", "education"},
    {"Piano", "钢琴", "Klavier", "Piano", "ピアノ", "Piano", "music"},
    {"Puzzle", "拼图", "Puzzle", "Puzzle", "パズル", "Rompecabezas", "puzzle-games"},
    {"Stars", "星空", "Sterne", "Étoiles", "星空", "Estrellas", "education"},
    {"Garden", "花园", "Garten", "Jardin", "ガーデン", "Jardín", "lifestyle"},
    {"Tickets", "票夹", "Tickets", "Billets", "チケット", "Entradas", "travel"},
    {"Wallet", "钱包", "Wallet", "Cartes", "ウォレット", "Cartera", "finance"},
    {"Scanner", "扫描仪", "Scanner", "Scanner", "スキャナ", "Escáner", "utilities"},
}};

// Wraps around at the end of the table: 47 is Scanner, 48 is Notes again and 50 is Mail.
const Name& nameOf(int index)
{
    return kNames[static_cast<size_t>(index) % kNames.size()];
}

// The second round of names is "Notes 2", the third "Notes 3", and so on.
QString numbered(const char* name, int index)
{
    // With 48 names, 0 to 47 are round 0 and stay plain; 48 is round 1 and gives "Notes 2".
    const int round = index / static_cast<int>(kNames.size());
    const QString text = QString::fromUtf8(name);
    return round == 0 ? text : text + u' ' + QString::number(round + 1);
}

}

QString sampleSubfolder(int index)
{
    // Six of the 48 rows are utilities, Calculator and Clock among them. As the row decides,
    // "Clock 2" goes to the same folder as "Clock".
    return qstrcmp(nameOf(index).category, "utilities") == 0 ? QStringLiteral("Utilities") : QString();
}

SampleBundle sampleApp(int index)
{
    const Name& name = nameOf(index);
    const QString english = numbered(name.english, index);
    // The table's English names hold no spaces, so this removes only the one before the round
    // number: "Notes 2" becomes "Notes2" and its identifier ends in "notes2". The English names
    // differ from each other, so executables and identifiers do too.
    const QString executable = QString(english).remove(u' ');
    const QString category = QString::fromLatin1(name.category);

    SampleBundle bundle;
    bundle.fileName = english + QStringLiteral(".app");
    // For 13, Editor, the short version is 1 + 13 % 4 = 2 and 13 % 10 = 3, so "2.3", and the
    // bundle version is 113. Even numbers name the icon without a suffix, which write completes
    // with ".icns"; odd ones give the full PNG name.
    bundle.info = {
        {"CFBundleIdentifier", QStringLiteral("com.tessera.sample.") + executable.toLower()},
        {"CFBundleName", english},
        {"CFBundleDisplayName", english},
        {"CFBundleExecutable", executable},
        {"CFBundlePackageType", QStringLiteral("APPL")},
        {"CFBundleInfoDictionaryVersion", QStringLiteral("6.0")},
        {"CFBundleShortVersionString", QStringLiteral("%1.%2").arg(1 + index % 4).arg(index % 10)},
        {"CFBundleVersion", QString::number(100 + index)},
        {"LSApplicationCategoryType", QStringLiteral("public.app-category.") + category},
        {"CFBundleIconFile", index % 2 == 0 ? QStringLiteral("AppIcon") : QStringLiteral("AppIcon.png")},
        {"NSHighResolutionCapable", true},
    };
    // Even numbers pair XML with ICNS, odd ones binary with PNG.
    bundle.infoFormat = index % 2 == 0 ? PlistFormat::xml : PlistFormat::binary;
    const std::pair<const char*, const char*> localized[] = {
        {"en", name.english}, {"zh-Hans", name.chinese}, {"de", name.german},
        {"fr", name.french},  {"ja", name.japanese},     {"es", name.spanish},
    };
    for (const auto& [folder, text] : localized) {
        // Each language gets the same round number as the English name, so 48 is "Notizen 2" in
        // German.
        const QString title = numbered(text, index);
        bundle.localizations.insert(QString::fromLatin1(folder), {{"CFBundleDisplayName", title}, {"CFBundleName", title}});
    }
    constexpr StringsFormat kStrings[] = {StringsFormat::utf8, StringsFormat::utf16, StringsFormat::binaryPlist};
    // A cycle of three against the cycle of two above gives all six pairs of list and table format
    // within six applications. As 48 is a multiple of six, a name keeps its formats in later
    // rounds.
    bundle.stringsFormat = kStrings[index % 3];
    // Has to use the same parity as CFBundleIconFile, or a PNG would be written under the ICNS
    // name.
    bundle.icon = index % 2 == 0 ? IconFormat::icns : IconFormat::png;
    // Steps of 47 degrees keep neighbours apart: 7 has hue 329 and 8 has 376 % 360 = 16. As 47 and
    // 360 share no factor, a hue returns only after 360 applications.
    bundle.color = QColor::fromHsv((index * 47) % 360, 150, 215);
    // Matches board, puzzle and card games, but at even numbers only: Sudoku (10), Mahjong (26)
    // and Puzzle (42) get a receipt, Chess (9) and Solitaire (25) do not.
    bundle.storeReceipt = category.contains(QStringLiteral("games")) && index % 2 == 0;
    return bundle;
}

// Stops at the first failure and leaves the bundles written so far in place. A count of 0 writes
// nothing and succeeds. The Utilities folder needs no preparation, since write makes missing
// folders.
bool writeSamples(const QString& folder, int count)
{
    for (int index = 0; index < count; ++index) {
        const QString subfolder = sampleSubfolder(index);
        if (!write(sampleApp(index), subfolder.isEmpty() ? folder : folder + u'/' + subfolder))
            return false;
    }
    return true;
}

}
