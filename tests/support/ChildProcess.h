#pragma once
// A program started by a test, with fork and exec. Qt 6.4's QProcess starts
// its child through a clone call of its own that ThreadSanitizer does not
// see; in a process whose tile workers already run, the tool then lost the
// ordering between the main thread and the workers and reported every job's
// read of what the main thread had handed it. Tests that start programs
// while workers may exist start them here.

#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class TChildProcess
{
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess()
    {
        if (FPid > 0 && !FDone) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }

    // Starts `program` with `arguments` in `folder`, its output thrown
    // away. False when it could not be started.
    bool Start(const QString& program, const QStringList& arguments, const QString& folder)
    {
        // Everything the child needs is made before the fork: between fork
        // and exec it only calls what is safe in a copy of a threaded process.
        std::vector<std::string> words{program.toStdString()};
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string directory = folder.toStdString();
        FPid = ::fork();
        if (FPid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            if (::chdir(directory.c_str()) == 0)
                ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        FDone = false;
        return FPid > 0;
    }

    // True once the child has ended (does not wait).
    bool Finished()
    {
        if (FPid <= 0 || FDone)
            return true;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid)
            return false;
        FDone = true;
        FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        return true;
    }

    // Waits up to `milliseconds` without processing events; false when the
    // child is still running then.
    bool WaitForFinished(int milliseconds)
    {
        for (int waited = 0; !Finished(); waited += 5) {
            if (waited >= milliseconds)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    // The exit code of a child that ended normally, -2 for one that was
    // killed, -1 while it runs or when it never started.
    int ExitCode() const { return FDone ? FExitCode : -1; }

private:
    pid_t FPid = -1;
    bool FDone = true;
    int FExitCode = -1;
};
