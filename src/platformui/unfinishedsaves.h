#pragma once
// Tells the user of saves that ended midway: which document a save did not
// finish writing, and where the whole contents it had before are kept.
#include "platform/files.h"

#include <functional>
#include <string>

class QWidget;

namespace platform {

// One message for every copy that saves ended midway kept (see
// unfinishedSaves), with the files those saves left, or for the files left
// by a save that kept no copy: of the document given, or of all of them
// without one, over the window given (free-standing without one); a copy
// answered as mayBe is told as what may be the old contents, a file left
// as what may hold the new contents (or a part of the copy being made), a
// file left whole as the one that holds the whole new contents (the
// document keeping its earlier ones where the save left nothing else),
// each where it is; once a later save of the document finished, each as
// what an earlier save left, older than the document now. Its
// "Finderで表示" button shows the copy's folder (or
// the first file left's) in the desktop's file manager. Nothing is
// changed: the files stay until the user removes them, and are told of
// again at the next start and when the document is opened.
void TellUnfinishedSaves(QWidget* parent, const FolderItem& document = FolderItem());
// For a document that did not read: where a save of it did not finish,
// tells `message` with `why` (the reader's own cause) and what the notice
// above tells of each copy, and answers true. Where no note of the user's
// own names a copy, but files under a copy's names beside the document or
// in the program's copies folder (copiesUnderItsNames) hold a document of
// the same kind (as sameKind judges), tells `message` with `why` and that
// they may hold the contents from before a save that did not finish
// (another user's, or one whose note was lost), and answers true. Else
// tells nothing and answers false.
bool TellUnreadableUnfinished(QWidget* parent, const FolderItem& document, const std::string& message,
                              const std::string& why,
                              const std::function<bool(const FolderItem&)>& sameKind = nullptr);

} // namespace platform
