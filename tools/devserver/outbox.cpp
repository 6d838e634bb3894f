/*
 * Writes each mail as a text file into the folder, first under a hidden temporary name and then
 * renamed.
 */
#include "outbox.h"

#include "token_service.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tv::devserver {

Outbox::Outbox(std::string folder)
    : m_folder(std::move(folder))
{
}

bool Outbox::write(
    const std::string& kind, const std::string& to, const std::string& subject, const std::string& text)
{
    char name[96];
    // The atomic counter keeps names apart when several threads write in the same second, and the
    // process id does so between processes.
    std::snprintf(name, sizeof name, "%lld-%d-%05u-%s", static_cast<long long>(unix_now()),
        static_cast<int>(getpid()), ++m_sequence, kind.c_str());
    const std::string final_path = m_folder + "/" + name + ".eml";
    // The temporary file lies in the same folder, so the rename stays within one file system.
    const std::string temp_path = m_folder + "/." + name + ".tmp";
    {
        std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "To: " << to << "\r\n"
            << "From: Tarnvale <no-reply@localhost>\r\n"
            << "Subject: " << subject << "\r\n"
            << "Content-Type: text/plain; charset=utf-8\r\n"
            << "\r\n"
            << text << "\r\n";
        // A failed write shows here, before the mail gets its final name.
        if (!out.flush())
            return false;
    }
    // Readers never see half a mail.
    return std::rename(temp_path.c_str(), final_path.c_str()) == 0;
}

} // namespace tv::devserver
