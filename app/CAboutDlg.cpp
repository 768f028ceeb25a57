/*
 * Builds the About box: the window icon at 32 by 32, the version and description lines, and an OK
 * button that accepts the dialog.
 */
#include "app/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/AppText.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(apptext::AboutTitle());
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(apptext::AboutVersionLine(), this));
    layout->addWidget(new QLabel(apptext::AboutSecondLine(), this));
    // Each child is owned by the dialog through its parent pointer.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
