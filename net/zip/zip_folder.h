// A whole folder into one archive: every regular file under its bare name.
#pragma once

#include <string>
#include <vector>

// Deletes an old archive at archivePath, then zips the files of `folder`
// (subfolders and the archive itself are left out). Symbolic links are not
// followed: they are left out and their names, sorted, go to `skippedLinks`
// when given. False with a reason text (UTF-8) when anything fails; a failed
// archive is removed, never left as made.
bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string& reason,
               std::vector<std::string>* skippedLinks = nullptr);
