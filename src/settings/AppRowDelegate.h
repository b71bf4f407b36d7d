#pragma once

#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <optional>

namespace tessera {

class AppListModel;
class CatalogIcon;
class Language;

// Paints the Apps tab's rows (icon, title, path, the reveal and hide buttons, a divider) and
// works their buttons: the list has no widgets per row, so a list of thousands stays light.
class AppRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Button { reveal, visibility };

    static constexpr int kRowHeight = 49; // 6 + 36 + 6 and the divider
    static constexpr int kInset = 12;     // the list's own padding on both sides

    AppRowDelegate(const AppListModel& model, CatalogIcon& icons, const Language& language, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row's parts are, in the view's coordinates, mirrored right to left.
    static QRect iconRect(const QRect& row, Qt::LayoutDirection direction);
    static QRect textRect(const QRect& row, Qt::LayoutDirection direction);
    static QRect buttonRect(Button button, const QRect& row, Qt::LayoutDirection direction);

signals:
    void clicked(int row, tessera::AppRowDelegate::Button button);

private:
    const QImage& symbol(const QString& name, qreal pixelRatio, const QColor& color) const;
    std::optional<Button> buttonAt(const QPoint& point, const QRect& row, Qt::LayoutDirection direction) const;

    const AppListModel& m_model;
    CatalogIcon& m_icons;
    QString m_revealTip;
    QString m_hideTip;
    QString m_showTip;
    // The button being pressed, released over the same button to act.
    QPersistentModelIndex m_pressedRow;
    std::optional<Button> m_pressed;
    // Texts as fitted to the last width, so that scrolling does not shape them again.
    struct Fitted {
        int width = -1;
        QString title;
        QString path;
    };
    mutable QHash<QString, Fitted> m_fitted;
    mutable QHash<QString, QImage> m_symbols;
};

}
