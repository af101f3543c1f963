// Volumes of every shape the document builders write, and a few trees.
#include "seeds.h"

#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/volumewriter.h"

QM_FUZZ_SEEDS(volume) {
    testsupport::VolumeWriter tree;
    // The tree mixes a deep path, an empty file, an empty folder, and a folder holding a file of
    // its own name.
    tree.addFile("header", "card:1:plain\tno");
    tree.addFile("a/b/c/deep", "bytes deep down");
    tree.addFile("a/empty", "");
    tree.addFolder("a/b/empty folder");
    tree.addFile("same name/same name", "x");
    fuzzing::writeSeed(folder, "tree", tree.bytes());

    testsupport::VolumeWriter flat;
    // Entries have lengths 0 to 39, filled with a letter cycling through the alphabet, so entry0
    // is empty.
    for (int i = 0; i < 40; ++i) flat.addFile("entry" + std::to_string(i), std::string(size_t(i), char('a' + i % 26)));
    fuzzing::writeSeed(folder, "flat", flat.bytes());

    testsupport::VolumeWriter nested;
    std::string path = "n";
    // The path has 61 "n" components, 60 of them folders.
    for (int i = 0; i < 60; ++i) path += "/n";
    nested.addFile(path, "leaf");
    fuzzing::writeSeed(folder, "nested", nested.bytes());

    // A volume with no entries at all.
    fuzzing::writeSeed(folder, "empty volume", testsupport::VolumeWriter().bytes());

    testsupport::ContainerCardDoc card;
    // Two pages, only the first given a title.
    card.pages.resize(2);
    card.pages[0].title = "title";
    fuzzing::writeSeed(folder, "card container", card.volume().bytes());

    testsupport::ContainerBoardDoc board;
    board.addItem(2024, 5, 3, "item");
    fuzzing::writeSeed(folder, "board container", board.volume().bytes());
}
