// The desktop's trash for the user's deletes: whether a file or folder can go there, moving it
// there, and the delete for good that is left where no trash can be had.
#pragma once

#include <string>

// True when the freedesktop trash can take the path: a trash folder exists, or can be made,
// on the path's own file system (its top folder's ".Trash/$uid" or ".Trash-$uid"), or the
// home trash lies on that file system. Nothing is created to find out.
bool TrashAvailable(const std::string& path);
// Moves a file or a folder with everything in it to the trash; false when it did not go, and
// then it is where it was.
bool MoveToTrash(const std::string& path);
// Removes a file, or a folder with everything in it, for good.
bool DeleteForGood(const std::string& path);
// The regular files in a folder and all its subfolders.
int CountFilesIn(const std::string& folder);
