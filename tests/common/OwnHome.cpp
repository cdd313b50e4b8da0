// Every test and benchmark program runs in a home of its own. What the program's parts
// write for the user (settings, the copies a save makes, the record of files
// being made, kept texts, the single instance's socket) goes to folders named
// by HOME and the XDG variables; tests run side by side, and two clones' suites
// at once, so a test that left them alone would share those folders with every
// other test and with the user's own. Before main, these variables are
// pointed into a fresh folder of this process (inherited by everything it
// starts), and the folder goes when the program ends. A test that needs other
// folders still sets them itself.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    ::remove(path); // what cannot go is left, the rest still goes
    return 0;
}

class TOwnHome
{
public:
    TOwnHome()
    {
        const char *temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vantora-test-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) { // made for this process alone (mode 0700)
            std::perror("no home of its own for the test program");
            std::exit(2);
        }
        m_folder = pattern;
        const struct {
            const char *Variable;
            const char *Folder; // under the home; empty for the home itself
        } places[] = {
            {"HOME", ""},
            {"XDG_CONFIG_HOME", "/.config"},
            {"XDG_CACHE_HOME", "/.cache"},
            {"XDG_DATA_HOME", "/.local/share"},
            {"XDG_STATE_HOME", "/.local/state"},
            {"XDG_RUNTIME_DIR", "/run"}, // private, as a session's is
        };
        ::mkdir((m_folder + "/.local").c_str(), 0700);
        for (const auto &place : places) {
            const std::string path = m_folder + place.Folder;
            if ((*place.Folder && ::mkdir(path.c_str(), 0700) != 0) || ::setenv(place.Variable, path.c_str(), 1) != 0) {
                std::perror(("no " + path + " for the test program").c_str());
                std::exit(2);
            }
        }
    }

    ~TOwnHome()
    {
        // A child made by fork that ends through exit runs this too: the
        // home is its parent's, and stays.
        if (::getpid() == m_owner)
            ::nftw(m_folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    TOwnHome(const TOwnHome &) = delete;
    TOwnHome &operator=(const TOwnHome &) = delete;

private:
    const pid_t m_owner = ::getpid();
    std::string m_folder;
};

const TOwnHome g_ownHome;

} // namespace
