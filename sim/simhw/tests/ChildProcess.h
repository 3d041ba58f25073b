/*
 * Starts a program with execve, with its standard input, output and error each on a pipe, and
 * keeps the parent's ends. ReadLine buffers standard output and hands it out a line at a time.
 * Wait reads what is left of output and then of error up to end of file, closes both pipes, reaps
 * the child and records its status. The destructor closes input before waiting, so a child that
 * reads input to its end can finish.
 */
#pragma once

// A program started for a test with pipes on its standard streams; reading a line waits for
// the program to write it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace sim::simhw::testing
{

class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
        {
            std::string entry = *e;
            // The name is the text before the first '='. An entry whose name env also sets is
            // dropped here and added again below, so env wins: PATH=/bin in the environment with
            // PATH=/x in env leaves only PATH=/x.
            if (env.find(entry.substr(0, entry.find('='))) == env.end())
            {
                environment.push_back(entry);
            }
        }
        for (const auto& [key, value] : env)
        {
            environment.push_back(key + "=" + value);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
        {
            // These pointers point into argv and environment, which still exist when the child
            // calls execve.
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
        {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        int in[2];
        int out[2];
        int err[2];
        // Close-on-exec keeps the unused pipe ends out of the started program, while dup2 gives
        // descriptors 0 to 2 copies without that flag.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        {
            return;
        }
        m_pid = ::fork();
        // In the child, args[0] is taken as a path with no PATH search, and the exit status is 127
        // when execve fails.
        if (m_pid == 0)
        {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The parent has closed the child's ends, so reads on these see end of file once the
        // writers in the child are gone.
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }

    ~ChildProcess()
    {
        // Closing input first lets a child that reads standard input to its end finish, so Wait is
        // not left waiting on it.
        CloseInput();
        Wait();
    }

    // The next line of standard output, without its end; empty at the end of the output.
    std::string ReadLine()
    {
        for (;;)
        {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos)
            {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[512];
            ssize_t n = ::read(m_out, chunk, sizeof chunk);
            // At end of output or on a read error, whatever is buffered is returned: possibly a
            // last line without its end, or an empty string.
            if (n <= 0)
            {
                std::string rest;
                rest.swap(m_buffer);
                return rest;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void CloseInput()
    {
        if (m_in >= 0)
        {
            ::close(m_in);
            m_in = -1;
        }
    }

    // Waits for the end; returns the exit status and keeps what was written.
    int Wait()
    {
        // Returns -1 when the child never started or was already waited for, since Wait sets m_pid
        // to 0.
        if (m_pid <= 0)
        {
            return -1;
        }
        // Output not yet taken as lines is kept for Output(), after the part already buffered.
        m_rest = m_buffer + Drain(m_out);
        m_buffer.clear();
        m_stderr = Drain(m_err);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        // A child killed by a signal gets 128 plus the signal number, e.g. 137 for signal 9.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_rest; }
    const std::string& Errors() const { return m_stderr; }

private:
    // Reads until end of file, then closes fd and sets it to -1, so a second drain returns an
    // empty string.
    static std::string Drain(int& fd)
    {
        std::string text;
        if (fd < 0)
        {
            return text;
        }
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fd);
        fd = -1;
        return text;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    int m_status = -1;
    std::string m_buffer;
    std::string m_rest;
    std::string m_stderr;
};

} // namespace sim::simhw::testing
