#include "tests/shell/window_fixture.h"

#include "record/slideshow_record.h"
#include "shell/directory_edit.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The choice of presentation on "Etape 1": the classic pages unless the
// user picks the modern one, kept in the slideshow's record.
class PresentationTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show");
        // The window keeps its fields only in a record the slideshow already has.
        SlideshowRecord record;
        setCaption(record, "01.jpg", "Le lac");
        writeRecord(dir, record);
        form->ButtonEtape1->click();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // As the user picks it.
    void choose(int index)
    {
        form->CBPresentation->setCurrentIndex(index);
        emit form->CBPresentation->activated(index);
    }

    QString dir;
};

TEST_F(WindowTest, PresentationIsAFixedChoiceOfTwoAfterTheCommentsColumn)
{
    QComboBox* combo = form->CBPresentation;
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->parentWidget(), form->TabSheetEtape1);
    EXPECT_FALSE(combo->isEditable()) << "a presentation typed in would be none the program writes";
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Pages classiques");
    EXPECT_EQ(combo->itemText(1), "Visionneuse moderne");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), "Pages classiques");
    const auto* label = form->TabSheetEtape1->findChild<QLabel*>("Label10");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, form->Label10);
    EXPECT_EQ(label->text(), "Présentation");
    EXPECT_EQ(label->buddy(), combo);
}

TEST_F(PresentationTest, ChoiceIsKeptInTheRecordAndRestoredByContinuer)
{
    choose(1);
    ASSERT_TRUE(form->recordTimer().isActive()) << "a change of the presentation waits for the pause as any field";
    form->saveRecord();
    form->EdAdressePublique->setText("https://photos.example.org/lac/");
    ASSERT_TRUE(form->recordTimer().isActive()) << "so does the public address";
    form->saveRecord();
    ASSERT_TRUE(readRecord(dir).fields.has_value());
    EXPECT_EQ(readRecord(dir).fields->presentation, 1);
    EXPECT_EQ(readRecord(dir).fields->publicAddress, "https://photos.example.org/lac/");
    form->close();

    form = std::make_unique<TForm1>();
    EXPECT_EQ(form->CBPresentation->currentIndex(), 0) << "a new window starts with the classic pages";
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    EXPECT_EQ(form->CBPresentation->currentIndex(), 1);
    EXPECT_EQ(form->CBPresentation->currentText(), "Visionneuse moderne");
    EXPECT_EQ(form->EdAdressePublique->text(), "https://photos.example.org/lac/");

    // Another slideshow without a record of its fields keeps what the window shows; this one's comes back.
    form->DirectoryEdit1->setText(home.filePath("other"));
    form->ButtonEtape1->click();
    choose(0);
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    EXPECT_EQ(form->CBPresentation->currentIndex(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PresentationTest, ClassicSlideshowsRecordHasNoTraceOfTheChoice)
{
    form->EdTitre->setText("Lavaux");
    form->saveRecord();
    const QByteArray classic = readBytes(recordPath(dir));
    ASSERT_TRUE(classic.contains(R"("title": "Lavaux")")) << classic.toStdString();
    EXPECT_FALSE(classic.contains("presentation")) << classic.toStdString();

    choose(1);
    form->saveRecord();
    EXPECT_TRUE(readBytes(recordPath(dir)).contains(R"("presentation": 1)"));
    choose(0);
    form->saveRecord();
    EXPECT_EQ(readBytes(recordPath(dir)).toStdString(), classic.toStdString()) << "back to the classic pages";
    form->EdAdressePublique->setText("https://photos.example.org/lac/");
    form->saveRecord();
    EXPECT_TRUE(readBytes(recordPath(dir)).contains(R"("publicAddress": "https://photos.example.org/lac/")"));
    form->EdAdressePublique->clear();
    form->saveRecord();
    EXPECT_EQ(readBytes(recordPath(dir)).toStdString(), classic.toStdString()) << "without a public address";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
