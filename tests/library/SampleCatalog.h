#pragma once

// A generated catalog for the search tests and benchmarks: realistic English application names
// and, for a quarter of the applications, Chinese names with an English name beside them. Every
// full name differs from every other one after normalisation, so that searching a full name has
// exactly one best match.

#include "model/AppEntry.h"
#include "model/Grid.h"
#include "model/SearchText.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <random>

namespace tessera::sample {

struct SampleApp {
    QString id;
    QString name; // the name a user would type in full
    bool chinese = false;
};

inline QString pick(std::mt19937& random, const QStringList& list)
{
    return list[static_cast<qsizetype>(random() % static_cast<quint32>(list.size()))];
}

inline QString englishName(std::mt19937& random)
{
    static const QStringList first = {"Pixel", "Note", "Cloud", "Swift", "Deep", "Blue", "Quick", "Smart", "Open",
        "Star", "Bright", "Micro", "Hyper", "Final", "Logic", "Sound", "Photo", "Video", "Code", "Data", "Word",
        "Mail", "Paper", "Snap", "Task", "Time", "Line", "Flow", "Night", "Sun", "Moon", "Iron", "Silver", "Green",
        "Red", "Neo", "Meta", "Ultra", "Tiny", "Grand", "Sky", "Sea", "Stone", "Fire", "Frost", "Echo", "Nova", "Zen"};
    static const QStringList second = {"Studio", "Forge", "Desk", "Book", "Lab", "Works", "Box", "Board", "Maker",
        "Editor", "Player", "Reader", "Writer", "Sync", "Vault", "Manager", "Viewer", "Keeper", "Tracker", "Mixer",
        "Builder", "Runner", "Finder", "Master", "Pad", "Hub", "Space", "Link", "Shot", "Cast", "Chat", "Draw",
        "Sheet", "Notes", "Pilot", "Scope", "Craft", "Shelf", "Clip", "Cam", "Dock", "Bridge", "Bench", "Port"};
    static const QStringList third = {"Pro", "Lite", "Plus", "X", "HD", "Go", "Max", "Mini", "Express", "Touch"};
    const int shape = static_cast<int>(random() % 10);
    const QString a = pick(random, first);
    const QString b = pick(random, second);
    switch (shape) {
    case 0:
        return a + b; // one camel-case word
    case 1:
        return a + u' ' + b + u' ' + QString::number(2015 + random() % 11);
    case 2:
    case 3:
        return a + u' ' + b + u' ' + pick(random, third);
    case 4:
        return u'i' + b; // a lower-case start
    case 5:
        return a + u' ' + pick(random, first) + u' ' + b;
    default:
        return a + u' ' + b;
    }
}

inline QString chineseName(std::mt19937& random)
{
    static const QString characters = QStringLiteral(
        "微信云音乐网易腾讯会议阿里钉钉百度地图输入法浏览器相册日历备忘录计算器天气时钟邮件文档表格演示"
        "视频播放器剪辑画图笔记翻译词典阅读书城商店游戏助手管家安全卫士下载工具箱盘同步照片相机录屏截图"
        "音频电台新闻财经股票银行支付购物外卖打车旅行酒店机票火车导航健康运动睡眠冥想学习课堂考试编程"
        "终端开发设计字体颜色主题壁纸桌面文件压缩解压备份恢复清理加速监控任务管理系统设置偏好");
    const int length = 2 + static_cast<int>(random() % 4);
    QString name;
    for (int i = 0; i < length; ++i)
        name += characters[static_cast<qsizetype>(random() % static_cast<quint32>(characters.size()))];
    if (random() % 8 == 0)
        name = QStringLiteral("QQ") + name; // Latin letters in front, as in real names
    return name;
}

// `count` applications, a quarter of them Chinese, every full name distinct when normalised.
inline QList<SampleApp> sampleApps(int count, quint32 seed = 20240601)
{
    std::mt19937 random(seed);
    QSet<QString> taken;
    QList<SampleApp> apps;
    while (apps.size() < count) {
        const bool chinese = apps.size() % 4 == 3;
        const QString name = chinese ? chineseName(random) : englishName(random);
        const QString key = SearchText::normalize(name);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        const QString slug = chinese ? QStringLiteral("cn%1").arg(apps.size()) : key;
        apps.append({QStringLiteral("com.vendor%1.%2").arg(apps.size() % 37).arg(slug), name, chinese});
    }
    return apps;
}

// The catalog of these applications. Chinese ones carry their Chinese name under `chinese` and
// an English name, which is also their file name; one in twenty has a second, beta copy.
inline Catalog sampleCatalog(const QList<SampleApp>& apps)
{
    Catalog catalog;
    std::mt19937 random(7);
    QSet<QString> names;
    for (const SampleApp& app : apps)
        names.insert(SearchText::normalize(app.name));
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const SampleApp& app = apps[i];
        AppEntry entry;
        entry.id = app.id;
        entry.name = app.name;
        QString fileName = app.name;
        if (app.chinese) {
            entry.localizedNames.insert(Language::chinese, app.name);
            // An English name that is no other application's name.
            do
                fileName = englishName(random);
            while (names.contains(SearchText::normalize(fileName)));
            names.insert(SearchText::normalize(fileName));
            entry.localizedNames.insert(Language::english, fileName);
        }
        entry.added = 1'700'000'000 + static_cast<double>(i);
        entry.copies.append(AppCopy{QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(fileName)), QStringLiteral("1.0"), 0});
        if (i % 20 == 0)
            entry.copies.append(AppCopy{QUrl::fromLocalFile(QStringLiteral("/Applications/Beta/%1 Beta.app").arg(fileName)), QStringLiteral("2.0b"), 0});
        catalog.insert(entry.id, entry);
    }
    return catalog;
}

// The applications in pages of 35 in the given order; every seventh page starts with a folder of
// the next ten applications.
inline Grid sampleGrid(const QList<SampleApp>& apps)
{
    Grid grid;
    QList<Tile> page;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const qsizetype pageNumber = grid.pages.size();
        if (pageNumber % 7 == 6 && page.isEmpty() && i + 10 <= apps.size()) {
            Tile folder{QStringLiteral("group:sample-%1").arg(pageNumber), QStringLiteral("Folder %1").arg(pageNumber), std::nullopt, {}};
            for (qsizetype member = 0; member < 10; ++member)
                folder.children.append(apps[i + member].id);
            i += 9;
            page.append(folder);
        } else {
            page.append(Tile::app(apps[i].id));
        }
        if (page.size() == 35) {
            grid.pages.append(page);
            page.clear();
        }
    }
    if (!page.isEmpty())
        grid.pages.append(page);
    return grid;
}

}
