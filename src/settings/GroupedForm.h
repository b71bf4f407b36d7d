#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace tessera {

class FormSection;

// A tab's content as a grouped form: sections one under the other, scrolling when they do not
// fit. A tab with no sections shows an empty form.
class GroupedForm : public QScrollArea {
    Q_OBJECT

public:
    explicit GroupedForm(QWidget* parent = nullptr);

    FormSection* addSection(const QString& header = {}, const QString& footer = {});
    // Something below the sections that is not part of one, such as a button.
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    QList<FormSection*> sections() const;

private:
    QWidget* m_sheet;
    QVBoxLayout* m_sections;
};

}
