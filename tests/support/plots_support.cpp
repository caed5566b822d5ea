/*
 * Runs a test's gnuplot script headlessly. gnuplot_available asks the shell whether gnuplot is on
 * the PATH. run_gnuplot_dumb writes a trimmed copy of the script beside it, runs that copy under
 * the dumb terminal, and returns the exit status with gnuplot's standard error.
 */
#include "plots_support.h"

#include <string>

#include "support.h"

namespace testsupport {

bool gnuplot_available()
{
    return run_command("command -v gnuplot >/dev/null", "/").status == 0;
}

GnuplotResult run_gnuplot_dumb(const std::string& script_path)
{
    const std::string script = read_file(script_path);
    const size_t term = script.find("set term ");
    if (term == std::string::npos) return {-1, "no 'set term' line in " + script_path};
    // Keeps only what follows the line holding "set term ", so the script's own terminal cannot
    // replace the dumb one; with no newline after it, find gives npos and the whole script is
    // kept.
    std::string copy = script.substr(script.find('\n', term) + 1);
    const size_t pause = copy.find("pause mouse keypress");
    // Removes the pause line through its newline so gnuplot does not wait for a key.
    if (pause != std::string::npos) copy.erase(pause, copy.find('\n', pause) + 1 - pause);

    const size_t slash = script_path.rfind('/');
    const std::string dir = script_path.substr(0, slash);
    const std::string copy_name = "dumb-copy.gp";
    const std::string err_name = "dumb-copy.err";
    write_file(dir + "/" + copy_name, copy);
    // Braces keep the run_command's own 2>&1 from taking gnuplot's standard error.
    const RunResult run =
        run_command("{ gnuplot -e 'set term dumb' " + copy_name + " >/dev/null 2>" + err_name + "; }", dir);
    return {run.status, read_file(dir + "/" + err_name)};
}

}  // namespace testsupport
