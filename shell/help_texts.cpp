/*
 * Supplies the two fixed French texts of the help and about tabs as lists of lines, where an empty
 * QString stands for a blank line. Neither function takes input or keeps state: each call builds
 * its list afresh, so a caller may change what it receives without affecting a later call.
 */
#include "shell/help_texts.h"

// The four steps follow one another, with a separator line between two steps and none after the
// last. Button and option labels are quoted here as plain text, with no link to the controls, so a
// label changed in the window has to be changed here by hand.
QStringList helpLines()
{
    // The indentation is part of the line's own text, so it does not depend on any formatting by
    // the widget that shows it.
    const QString indent(5, u' ');
    const QString separator(107, u'-');
    // The entries are in reading order. The line for 1.3 starts with 43 spaces, while 28
    // characters (21 letters and 7 spaces) stand before 1.2 on the line above it: the two line up
    // only in a font whose spaces are narrower than its letters.
    return {
        QStringLiteral("ETAPE 1"),
        QString(),
        QStringLiteral("Le but est de définir le dossier (initialement vide) du diaporama sur le disque local."),
        QStringLiteral("En cliquant sur l'icône, on peut parcourir les dossiers."),
        QStringLiteral("Si nécessaire, on peut créer de nouveaux dossiers."),
        QString(),
        QStringLiteral("Diaporama ou narration:"),
        indent + QStringLiteral("Une page de diaporama contient une image et des liens pour contrôler le défilement."),
        indent + QStringLiteral("Une page de narration contient en plus un commentaire sur la droite de l'image."),
        indent + QStringLiteral("Pour réaliser une narration, il faut utiliser des images pas trop larges (max. 810 x 810) afin de laisser de la place sur la droite de l'image."),
        indent + QStringLiteral("Si, à l'étape 1, on choisit l'option \"Avec commentaires (narration)\", alors l'application construit, sur la droite de l'image, une colonne contenant le numéro de l'image."),
        indent + QStringLiteral("Les commentaires apparaissent uniquement en mode manuel."),
        indent + QStringLiteral("Au moyen d'un éditeur HTML, il sera facile de remplacer ce numéro par un texte explicatif."),
        QString(),
        QStringLiteral("Le bouton \"Continuer\" sert à définir le dossier sélectionné comme étant le dossier du diaporama."),
        QString(),
        QStringLiteral("Suivre les instructions     1.2 (Redimensionnement),"),
        QString(43, u' ') + QStringLiteral("1.3 (Compression)."),
        QString(),
        separator,
        QString(),
        QStringLiteral("ETAPE 2"),
        QString(),
        QStringLiteral("Le but est de créer la page de garde du diaporama."),
        QStringLiteral("Entrer les données."),
        QStringLiteral("Actionner le bouton \"Mettre à jour index.html\"."),
        QString(),
        QStringLiteral("Si nécessaire, éditer \"index.html\"."),
        QStringLiteral("Actionner le bouton \"Créer index.html\"."),
        QString(),
        separator,
        QString(),
        QStringLiteral("ETAPE 3"),
        QString(),
        QStringLiteral("Le but est de créer les pages HTML de diaporama."),
        QStringLiteral("Au besoin, modifier la durée de l'affichage des images."),
        QString(),
        QStringLiteral("Cliquer sur le bouton \"Traiter les images\" pour créer le diaporama."),
        QString(),
        separator,
        QString(),
        QStringLiteral("ETAPE 4"),
        QString(),
        QStringLiteral("Le diaporama est prêt."),
        QStringLiteral("On peut aussi le modifier, par exemple pour transformer le diaporama en une narration."),
        QStringLiteral("On peut ensuite le tester: il s'appelle \"index.html\"."),
        QString(),
        QString(),
        QStringLiteral("Il ne reste plus qu'à le \"uploader\" sur le site."),
        QString(),
    };
}

// The version is a literal of this list and is not taken from the build, so it changes only when
// this text is edited.
QStringList aboutLines()
{
    return {
        QStringLiteral("A propos de l'application \"Kelvora (kelvora)\""),
        QString(),
        QStringLiteral("Environnement de développement: Qt 6 et CMake"),
        QStringLiteral("Compilateur: GCC (GNU Compiler Collection)"),
        QString(),
        QStringLiteral("Version 2010-01-17-A"),
        QString(),
        QStringLiteral("Mises à jour: voir le site web de l'auteur."),
        QStringLiteral("Logiciel gratuit, fourni tel quel, sans aucune garantie."),
        QStringLiteral("Auteur: Vandremo, Suisse"),
        QStringLiteral("Contact: par le formulaire de messages du site web de l'auteur."),
    };
}
