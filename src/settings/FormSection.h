#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tessera {

class TextBlock;

// One section of a grouped form: an optional header above a rounded box of rows, parted by
// hairlines, and an optional footer below it.
class FormSection : public QWidget {
    Q_OBJECT

public:
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);

    // A row with a label at the leading side and a control at the trailing side.
    QWidget* addRow(const QString& label, QWidget* control);
    // A row that is one widget across the whole width.
    QWidget* addRow(QWidget* content);

    TextBlock* header() const { return m_header; }
    TextBlock* footer() const { return m_footer; }
    // The rows in order, hidden ones included.
    QList<QWidget*> rows() const;

    // A text as forms show them: plain, wrapped, never cut.
    static TextBlock* text(const QString& text, QWidget* parent = nullptr);

private:
    class Box;

    TextBlock* m_header = nullptr;
    TextBlock* m_footer = nullptr;
    Box* m_box;
};

}
