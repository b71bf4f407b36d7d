#include "FolderNameField.h"

#include "view/SystemFont.h"

#include <QPalette>

namespace tessera {
namespace {

constexpr double kFontSize = 30;

}

FolderNameField::FolderNameField()
{
    setFrame(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    QPalette colours = palette();
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        colours.setColor(role, Qt::transparent);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    setFont(systemFont(kFontSize, QFont::Medium));
}

}
