// The floors for the start-up benchmark: a bare Qt window of Lunetra's size, started and shown
// the way Lunetra is, and reporting its first paint the same way. Not a benchmark itself.
//   (no option)  the bare window
//   --text       with one line of text, and so the system's fonts loaded, as every window with
//                a caption must
//   --controls   with the kinds of controls Lunetra's window has, each with its caption, where
//                Lunetra has them: what Qt itself costs for such a window, the list left empty
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "app/ready_report.h"
#include "window/layout.h"

namespace {

template <class Control>
Control* Place(QWidget& window, const TwipRect& rect) {
    auto* control = new Control(&window);
    control->setGeometry(ToPixels(rect));
    return control;
}

template <class Control>
Control* Place(QWidget& window, const TwipRect& rect, const char* caption) {
    auto* control = Place<Control>(window, rect);
    control->setText(QString::fromUtf8(caption));
    return control;
}

void AddControls(QWidget& window) {
    Place<QListWidget>(window, kFileList);
    for (const TwipRect& picture : {kPicExisting, kPicNew}) {
        Place<QLabel>(window, picture)->setFrameShape(QFrame::Box);
    }
    Place<QPushButton>(window, kBrowseImage, "Browse Image");
    Place<QPushButton>(window, kCopyImage, "<< Copy Image");
    Place<QPushButton>(window, kEditImage, "Edit Right Image");
    Place<QPushButton>(window, kReload, "Reload Image");
    Place<QPushButton>(window, kSetHeadshotFolder, "Set Headshot Folder");
    Place<QPushButton>(window, kOpenImage, "Open Right Image");
    Place<QPushButton>(window, kRemoveIdenticals, "Remove Identical Files");
    Place<QLabel>(window, kSizeExisting, "6000 x 4000");
    Place<QLabel>(window, kSizeNew, "6000 x 4000");
    Place<QLabel>(window, kImageCount, "5000 Images");
    Place<QLabel>(window, kMarkSummary, "0 replace \u00b7 0 identical \u00b7 0 new");
    Place<QCheckBox>(window, kNoResizeLeft, "Do not resize");
    Place<QCheckBox>(window, kAlsoCopyTo, "also copy to...");
    Place<QCheckBox>(window, kNoResizeRight);
    Place<QLineEdit>(window, kCopyFolder);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(ToPixels(kClientArea));
    // With --text the window shows one line of text, and so pays for loading the system's
    // fonts as every window with a caption does.
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("A bare window with one line of text"), &window);
        label->move(10, 10);
    }
    if (app.arguments().contains(QStringLiteral("--controls"))) {
        AddControls(window);
    }
    ReadyReport readyReport(window);
    window.show();
    return QApplication::exec();
}
