/*
 * Stacks an optional header, a rounded box of rows and an optional footer. Both addRow overloads
 * wrap the widget they are given in a row that belongs to the box, and the box's layout is the
 * only record of the rows, read by rows() and by the painting. An empty header or footer text
 * makes no widget, so the matching accessor then returns null.
 */
#include "FormSection.h"

#include "settings/SettingsStyle.h"
#include "settings/TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tessera {

namespace {
constexpr int kRadius = 8;
constexpr int kRowMinimumHeight = 36;
constexpr QMargins kRowMargins(10, 7, 10, 7);
constexpr int kLabelSpacing = 12;
constexpr int kHeaderInset = 10;
}

// The rounded box: it paints its fill and the hairlines between the rows that are shown.
class FormSection::Box : public QWidget {
public:
    explicit Box(QWidget* parent)
        : QWidget(parent)
        , m_rows(new QVBoxLayout(this))
    {
        m_rows->setContentsMargins(0, 0, 0, 0);
        // Without spacing the rows touch, so a hairline at the top of one row lies right on the
        // border to the row above.
        m_rows->setSpacing(0);
    }

    QVBoxLayout* rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        painter.setPen(QPen(SettingsStyle::sectionRim(colors), 1));
        painter.setBrush(SettingsStyle::section(colors));
        // Half a unit of inset keeps the one-unit outline inside the widget: at a width of 200 the
        // path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        // Hairlines lie on whole coordinates and stay sharp without smoothing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(SettingsStyle::separator(colors), 1));
        bool first = true;
        for (int i = 0; i < m_rows->count(); ++i) {
            const QWidget* row = m_rows->itemAt(i)->widget();
            // isHidden tells whether the row itself was hidden, while isVisible would also be
            // false when only an ancestor is not shown.
            if (!row || row->isHidden())
                continue;
            // The line belongs to the row below it, so hidden rows leave no double lines: with A
            // shown, B hidden and C shown, one line is drawn, at the top of C.
            if (!first)
                painter.drawLine(kRowMargins.left(), row->y(), width() - kRowMargins.right(), row->y());
            first = false;
        }
    }

private:
    QVBoxLayout* m_rows;
};

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , m_box(new Box(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        m_header = text(header, this);
        m_header->setFont(SettingsStyle::headline());
        m_header->setContentsMargins(kHeaderInset, 0, kHeaderInset, 0);
        layout->addWidget(m_header);
    }
    layout->addWidget(m_box);
    if (!footer.isEmpty()) {
        m_footer = text(footer, this);
        m_footer->setFont(SettingsStyle::footnote());
        m_footer->setContentsMargins(kHeaderInset, 0, kHeaderInset, 0);
        SettingsStyle::makeSecondary(m_footer);
        layout->addWidget(m_footer);
    }
}

TextBlock* FormSection::text(const QString& text, QWidget* parent)
{
    return new TextBlock(text, parent);
}

QWidget* FormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(m_box);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowMargins);
    layout->setSpacing(kLabelSpacing);
    // The label takes all spare width through its stretch of 1, and the control keeps its own
    // size.
    layout->addWidget(text(label, row), 1, Qt::AlignVCenter);
    // The row becomes the control's owner, whatever parent it was created with.
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    // Content 20 high needs 34 with the margins of 7 above and below, and is given 36.
    row->setMinimumHeight(kRowMinimumHeight);
    m_box->rows()->addWidget(row);
    return row;
}

QWidget* FormSection::addRow(QWidget* content)
{
    auto* row = new QWidget(m_box);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowMargins);
    layout->setSpacing(0);
    content->setParent(row);
    // Added without an alignment, so the content fills the row; a caller can change that through
    // the layout of the returned row.
    layout->addWidget(content, 1);
    row->setMinimumHeight(kRowMinimumHeight);
    m_box->rows()->addWidget(row);
    return row;
}

QList<QWidget*> FormSection::rows() const
{
    QList<QWidget*> rows;
    for (int i = 0; i < m_box->rows()->count(); ++i)
        if (QWidget* row = m_box->rows()->itemAt(i)->widget())
            rows.append(row);
    return rows;
}

}
