/*
 * Connects the save question to the toolkit's file dialog and the desktop's folder settings,
 * handing plain strings back to the caller.
 */
#include "browser/downloads/download_dialog.h"

#include <glib.h>
#include <sys/stat.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

#include "browser/downloads/download_destination.h"

namespace quorvel {

std::optional<std::string> AskSaveDestination(wxWindow* parent, const std::string& folder,
                                              const std::string& name) {
  // A wildcard of the program's own: the toolkit's default names its filter in the toolkit's words.
  wxFileDialog dialog(parent, _("Save the download as"), wxString::FromUTF8(folder), wxString::FromUTF8(name),
                      _("All files (*)") + "|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // Blocks until the user answers; every result but OK counts as a cancel.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().utf8_string();
}

std::string DownloadFolder() {
  // Null when the desktop has no such folder set, so it is checked before a string is made from
  // it.
  const char* download = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return ChooseDownloadFolder(download ? std::optional<std::string>(download) : std::nullopt,
                              g_get_home_dir(), [](const std::string& path) {
                                // stat follows symbolic links, so a link to a folder counts as
                                // one.
                                struct stat info {};
                                return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                              });
}

}  // namespace quorvel
