// The question before the user's files or folder go. Deletes go to the desktop's trash; only
// what no trash can take is deleted for good, and then the question says so, every time.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

enum class TDeleteAnswer { Cancel, ToTrash, ForGood };

// The question naming the file, or how many files go.
QString DeleteFilesQuestion(const std::vector<std::string>& files, bool for_good);
// The question naming the folder and the number of files in it.
QString DeleteFolderQuestion(const std::string& folder, int file_count, bool for_good);

// Asks before the files go. A move to the trash is asked with the "do not ask again" box
// unless the settings say it was ticked; a delete for good is always asked, without it.
TDeleteAnswer AskBeforeDeletingFiles(const std::vector<std::string>& files,
                                     const std::function<bool(const QString&, bool& dont_ask_again)>& ask_to_trash,
                                     const std::function<bool(const QString&)>& ask_for_good);
// Asks before a folder goes, with the files in it counted.
TDeleteAnswer AskBeforeDeletingFolder(const std::string& folder, const std::function<bool(const QString&)>& ask);

// Moves to the trash, or deletes for good when the answer was that; false when it stayed.
bool DeleteAsAnswered(const std::string& path, TDeleteAnswer answer);
