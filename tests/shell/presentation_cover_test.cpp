#include "tests/shell/window_fixture.h"

#include "cover/cover_template.h"
#include "cover/cover_update.h"
#include "record/slideshow_record.h"
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/memo.h"
#include "slides/modern/modern_cover.h"
#include "slides/modern/modern_show.h"
#include "slides/modern/share_tags.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

// "Etape 2" follows the presentation chosen on "Etape 1": the cover box
// holds that presentation's template and "Mettre à jour" fills it in as
// that template takes the fields.
class PresentationCoverTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show");
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // As the user picks it, answering the question it may ask: what was asked, if anything.
    std::optional<QStringList> choose(int index, bool yes = false)
    {
        QPushButton pick;
        QObject::connect(&pick, &QPushButton::clicked, [&] {
            form->CBPresentation->setCurrentIndex(index);
            emit form->CBPresentation->activated(index);
        });
        return clickAnswering(&pick, yes);
    }
    CoverFields fields() const
    {
        return {form->EdTitre->text(),     form->EdSousTitre->text(),          form->EdFilenameZip->text(),
                form->EdSignature->text(), selectionIndex(form->CBMode), selectionIndex(form->CBZIP)};
    }
    QString cover() const { return memoText(form->MemoIndexHTML); }
    // A hand edit of the box, as typed.
    void editByHand() { form->MemoIndexHTML->appendPlainText("<!-- à moi -->"); }

    QString dir;
};

TEST_F(PresentationCoverTest, EachPresentationShowsItsOwnTemplateAndUpdatesItsOwnWay)
{
    EXPECT_EQ(cover(), coverTemplateText()) << "the classic pages by default";
    EXPECT_FALSE(choose(1).has_value()) << "a template nobody edited is replaced without a question";
    EXPECT_EQ(cover(), modernCoverTemplateText());
    EXPECT_EQ(form->CBPresentation->currentIndex(), 1);

    form->EdTitre->setText("Lac & <montagne>");
    setSelectionIndex(form->CBZIP, 1);
    form->ButtonMettreAJourIndex->click();
    EXPECT_FALSE(form->MemoIndexHTML->isReadOnly());
    EXPECT_EQ(cover(), updatedModernCoverText(modernCoverTemplateText(), fields(), QString()));
    ASSERT_NE(cover(), modernCoverTemplateText());

    // An update is no hand edit: back to the classic pages without a question.
    EXPECT_FALSE(choose(0).has_value());
    EXPECT_EQ(cover(), coverTemplateText());
    form->ButtonMettreAJourIndex->click();
    EXPECT_EQ(cover(), updatedCoverText(coverTemplateText(), fields()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PresentationCoverTest, HandEditsAreReplacedOnlyWhenTheUserSaysSo)
{
    form->ButtonMettreAJourIndex->click();
    editByHand();
    const QString edited = cover();

    const std::optional<QStringList> asked = choose(1, false);
    ASSERT_TRUE(asked.has_value()) << "hand edits are not lost without a question";
    EXPECT_EQ(*asked, QStringList({"Le texte de « index.html » a été modifié à la main. Le remplacer par le modèle de "
                                   "la présentation « Visionneuse moderne » ?",
                                   "Oui", "Non", "Non"}));
    EXPECT_EQ(cover(), edited) << "Non keeps the text";
    EXPECT_EQ(form->CBPresentation->currentIndex(), 1) << "and the choice";

    // Back to the classic pages: the box already holds theirs, edits and all.
    EXPECT_FALSE(choose(0).has_value());
    EXPECT_EQ(cover(), edited);
    ASSERT_TRUE(choose(1, true).has_value()) << "asked again";
    EXPECT_EQ(cover(), modernCoverTemplateText()) << "Oui replaces the text";

    editByHand();
    ASSERT_TRUE(choose(0, true).has_value());
    EXPECT_EQ(cover(), coverTemplateText());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PresentationCoverTest, CreerIndexWritesTheModernCoverAsTheBoxHoldsIt)
{
    choose(1);
    form->ButtonMettreAJourIndex->click();
    form->ButtonEtape2->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QByteArray expected = updatedModernCoverText(modernCoverTemplateText(), fields(), QString()).toUtf8();
    expected.replace("\n", "\r\n");
    EXPECT_EQ(readBytes(dir + "/index.html"), expected);
    EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
}

TEST_F(PresentationCoverTest, ContinuerBringsBackTheTemplateOfTheKeptPresentation)
{
    SlideshowRecord record;
    setCaption(record, "01.jpg", "Le lac");
    writeRecord(dir, record);
    form->ButtonEtape1->click();
    choose(1);
    form->saveRecord();
    form->close();

    form = std::make_unique<TForm1>();
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    EXPECT_EQ(form->CBPresentation->currentIndex(), 1);
    EXPECT_EQ(cover(), modernCoverTemplateText());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// With a public address, "Mettre à jour" gives the modern cover the sharing
// tags of its first photo; the classic cover has no place for them.
TEST_F(PresentationCoverTest, UpdateGivesTheModernCoverTheSharingTagsOfTheFirstPhoto)
{
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir + "/images_h810/02.jpg", "JPG"));
    ASSERT_TRUE(image.copy(0, 0, 30, 40).save(dir + "/images_h810/01 lac.jpg", "JPG"));
    SlideshowRecord record;
    setCaption(record, "01 lac.jpg", "Le lac");
    writeRecord(dir, record);
    form->ButtonEtape1->click();
    form->EdAdressePublique->setText("https://photos.example.org/lac/ ");

    form->ButtonMettreAJourIndex->click();
    EXPECT_EQ(cover(), updatedCoverText(coverTemplateText(), fields())) << "the classic cover as ever";

    choose(1);
    form->ButtonMettreAJourIndex->click();
    const ModernPhoto first{"01 lac.jpg", {}, 30, 40, false, "Le lac"};
    const QString tags = shareTags("https://photos.example.org/lac/", "index.html", form->EdTitre->text(), &first);
    ASSERT_TRUE(tags.contains("https://photos.example.org/lac/images_h810/01%20lac.jpg")) << tags.toStdString();
    EXPECT_EQ(cover(), updatedModernCoverText(modernCoverTemplateText(), fields(), tags));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
