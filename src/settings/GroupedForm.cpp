/*
 * Stacks sections and loose widgets in one column inside a scroll area. Everything added goes onto
 * one sheet widget, whose layout ends in a stretch that must stay last.
 */
#include "GroupedForm.h"

#include "settings/FormSection.h"
#include "settings/SettingsStyle.h"

#include <QVBoxLayout>

namespace tessera {

namespace {
constexpr QMargins kMargins(20, 10, 20, 20);
constexpr int kSectionSpacing = 18;
}

GroupedForm::GroupedForm(QWidget* parent)
    : QScrollArea(parent)
    , m_sheet(new QWidget)
    , m_sections(new QVBoxLayout(m_sheet))
{
    setFrameShape(QFrame::NoFrame);
    // The sheet follows the viewport's width, so rows have to wrap or shrink: there is no
    // horizontal scroll bar.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through.
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    m_sheet->setAutoFillBackground(false);
    m_sections->setContentsMargins(kMargins);
    m_sections->setSpacing(kSectionSpacing);
    // Takes up the spare height, so a short form stays at the top. With two sections the count is
    // 3, and the next one goes in at index 2.
    m_sections->addStretch(1);
    setWidget(m_sheet);
    SettingsStyle::thinScrollBar(this);
}

FormSection* GroupedForm::addSection(const QString& header, const QString& footer)
{
    auto* section = new FormSection(header, footer, m_sheet);
    // Before the closing stretch.
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}

void GroupedForm::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    widget->setParent(m_sheet);
    m_sections->insertWidget(m_sections->count() - 1, widget, 0, alignment);
}

QList<FormSection*> GroupedForm::sections() const
{
    // Finds only sections that are direct children of the sheet, so other widgets added below them
    // are left out.
    return m_sheet->findChildren<FormSection*>(Qt::FindDirectChildrenOnly);
}

}
