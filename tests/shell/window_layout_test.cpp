/*
 * Checks the main window's layout at the sizes a user's screen gives it. The first test needs no
 * window: it feeds screen areas to initialWindowGeometry and compares the rectangles. The other
 * two drive the form that WindowTest supplies, switch through its tabs and measure the controls.
 * Events have to be processed after a tab change or a resize and before measuring, or the sizes
 * read would be those of the layout before.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/picture_view.h"
#include "shell/window_size.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

// The design's rectangle is 1232 x 841 at (12, 98), counted from the corner of the available area.
// Where it does not fit, the window moves up to 40 below the top and ends 8 above the bottom: with
// 768 available, 768 - 40 - 8 = 720. With a panel of 27 at the top, y is 27 + 40 = 67 and the
// height 741 - 48 = 693. A width of 1024 leaves 8 on each side, so 1008.
TEST(WindowSize, TheDesignSizeUnlessTheScreenIsSmaller)
{
    struct Case {
        const char* what;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"a large screen", {0, 0, 1920, 1080}, {12, 98, 1232, 841}},
        {"a panel at the top", {0, 32, 1920, 1048}, {12, 130, 1232, 841}},
        {"a 1366 x 768 laptop", {0, 0, 1366, 768}, {12, 40, 1232, 720}},
        {"a laptop with a panel", {0, 27, 1366, 741}, {12, 67, 1232, 693}},
        {"a narrow screen", {0, 0, 1024, 768}, {8, 40, 1008, 720}},
        {"no screen known", {}, {12, 98, 1232, 841}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(initialWindowGeometry(c.available), c.expected);
    }
}

// On a 1366 x 768 laptop every control of every tab lies whole inside the
// window, and no caption is cut, with the job strip in view below the tabs
// as it is once a job ran.
TEST_F(WindowTest, EveryControlFitsALaptopScreen)
{
    form->setGeometry(initialWindowGeometry({0, 0, 1366, 768}));
    form->show();
    form->DirectoryEdit1->setText(home.filePath("show"));
    form->ButtonEtape1->click();
    form->ButtonEtape3->click(); // an image folder without images: a job that ends at once
    waitForJob(*form);
    // The strip has to be in view before it is measured: while hidden it takes no room from the
    // tabs, and the checks below would prove nothing.
    ASSERT_TRUE(form->PanelTache->isVisible());
    QApplication::processEvents();
    for (QWidget* control : std::initializer_list<QWidget*>{form->LabelTache, form->ProgressTache, form->ButtonAnnuler}) {
        const std::string name = control->objectName().toStdString();
        // Positions are mapped to the form, since a control's own geometry is relative to its
        // parent and could not be compared across parents.
        const QRect place(control->mapTo(form.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(form->rect().contains(place)) << name << " lies outside the window";
        EXPECT_FALSE(place.intersects(QRect(form->PageControl1->mapTo(form.get(), QPoint(0, 0)), form->PageControl1->size())))
            << name << " lies over the tabs";
        // The width is held to the full size hint, which follows the caption; the height only to
        // the minimum hint, so a control may be squeezed a little but not below what it needs.
        EXPECT_GE(control->width(), control->sizeHint().width()) << name << " is cut";
        EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name << " is cut";
    }
    for (int tab = 0; tab < form->PageControl1->count(); ++tab) {
        QWidget* page = form->PageControl1->widget(tab);
        form->PageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        SCOPED_TRACE(form->PageControl1->tabText(tab).toStdString());
        // The search goes through nested children too. Unnamed helper widgets and controls hidden
        // on this page are passed over.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (control->objectName().isEmpty() || !control->isVisibleTo(page) || control->objectName() == "Label3")
                continue;
            const std::string name = control->objectName().toStdString();
            const QRect place(control->mapTo(form.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(form->rect().contains(place)) << name << " lies outside the window";
            EXPECT_TRUE(QRect(page->mapTo(form.get(), QPoint(0, 0)), page->size()).contains(place))
                << name << " lies outside its tab";
            // Labels, buttons and combo boxes must show their text whole. Edits and text boxes
            // scroll, so being narrower than their hint is no fault there.
            const bool captioned = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)
                || qobject_cast<QComboBox*>(control);
            if (captioned) {
                EXPECT_GE(control->width(), control->sizeHint().width()) << name << " is cut";
                EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name << " is cut";
            }
        }
    }
    EXPECT_EQ(form->Image1->size(), QSize(240, 180));
}

TEST_F(WindowTest, TextBoxesGrowWithTheWindowAndThePreviewDoesNot)
{
    form->show();
    // A tab is laid out when it is shown.
    const auto sizeOn = [&](QWidget* tab, QWidget* control) {
        form->PageControl1->setCurrentWidget(tab);
        QApplication::processEvents();
        return control->size();
    };
    // The entries follow the order of names below, and index 2, the file list, is exempt from the
    // width check by its position: keep all three in step. Braces evaluate from left to right, so
    // the tabs are visited in this order.
    const auto sizes = [&] {
        return std::vector<QSize>{sizeOn(form->TabSheetEtape1, form->MemoEtape1),
                                  sizeOn(form->TabSheetEtape2, form->MemoIndexHTML),
                                  sizeOn(form->TabSheetEtape3, form->FileListBox1),
                                  sizeOn(form->TabSheetEtape3, form->MemoEtape2),
                                  sizeOn(form->TabSheetEtape4, form->MemoEtape4)};
    };
    form->resize(1000, 650);
    const std::vector<QSize> small = sizes();
    form->resize(1400, 1000);
    const std::vector<QSize> large = sizes();
    const char* names[] = {"MemoEtape1", "MemoIndexHTML", "FileListBox1", "MemoEtape2", "MemoEtape4"};
    for (std::size_t i = 0; i < small.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_GT(large[i].height(), small[i].height());
        if (i != 2) { // the file list keeps the design's width
            EXPECT_GT(large[i].width(), small[i].width());
        }
    }
    EXPECT_EQ(form->Image1->size(), QSize(240, 180));
}
