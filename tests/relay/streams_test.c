/* Output redirection, global loading and argument guards. Redirection runs in forked children so
 * the test program's own streams are never touched. */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "relay_check.h"

/* mkdtemp writes the final name over the X's, so this must be a writable array, and paths may be
   built only after main has called it. */
static char work_dir[] = "/tmp/relay-streams-XXXXXX";

static void join_path(char* out, size_t size, const char* name) {
    snprintf(out, size, "%s/%s", work_dir, name);
}

/* Reads until end of file, an error or a full buffer, and keeps one byte for the terminator: a
   256-byte buffer takes at most 255 bytes. One read is not enough, since a pipe may deliver its
   data in parts. */
static size_t read_all(int fd, char* buf, size_t size) {
    size_t used = 0;
    ssize_t n;
    while (used + 1 < size && (n = read(fd, buf + used, size - 1 - used)) > 0) {
        used += (size_t)n;
    }
    buf[used] = '\0';
    return used;
}

static int read_file(const char* path, char* buf, size_t size) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        /* A file that cannot be opened reads as empty text, so the caller's comparison fails on
           defined content. */
        buf[0] = '\0';
        return -1;
    }
    read_all(fd, buf, size);
    close(fd);
    return 0;
}

/* Runs body in a child whose stdout and stderr both feed one pipe; returns the child's exit code
 * and what reached the pipe. */
static int run_child(int (*body)(const char*), const char* path, char* piped, size_t size) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    fflush(stdout); /* or the child would write the parent's pending output too */
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        /* Descriptors 1 and 2 now hold the pipe; the spare copy would otherwise outlive a
           redirect. */
        close(fds[1]);
        /* Fully buffered like a real pipe, whatever the test runner's stdout was. */
        setvbuf(stdout, NULL, _IOFBF, BUFSIZ);
        /* _exit skips the stdio flush, so whatever a body leaves in its buffer is lost; a body
           that wants its output seen must flush it or end the line in line-buffered mode. */
        _exit(body(path));
    }
    /* While the parent holds a write end, the read below could never reach end of file. */
    close(fds[1]);
    /* Reading comes before waitpid, so a child blocked on a full pipe is not waited for while
       nobody drains it. */
    read_all(fds[0], piped, size);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    /* Death by a signal gives -1, which cannot pass for the exit code 0 that the cases expect. */
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Device and inode together identify what a descriptor points at, so a redirect shows up even
   though the number stays the same. */
static int same_file(int fd, const struct stat* before) {
    struct stat now;
    return fstat(fd, &now) == 0 && now.st_dev == before->st_dev && now.st_ino == before->st_ino;
}

static int child_missing_folder(const char* path) {
    struct stat out, err;
    fstat(STDOUT_FILENO, &out);
    fstat(STDERR_FILENO, &err);
    int result = chunk_relay_redirect_stderr(path);
    int unchanged = same_file(STDOUT_FILENO, &out) && same_file(STDERR_FILENO, &err);
    printf("out still here\n");
    fflush(stdout);
    fprintf(stderr, "err still here\n");
    /* The exit code tells failures apart: 10 means the redirect claimed success, 11 means it
       reported failure but had moved a stream. */
    return result == 1 && unchanged ? 0 : 10 + result;
}

static int child_redirect(const char* path) {
    /* With a usual mask of 022, a file created as 0666 would also end up 0644; clearing the mask
       lets the mode check see what was really asked for. */
    umask(0);
    /* Must come out in the pipe, not the log, which takes a flush of stdout before the descriptor
       is switched. */
    printf("before"); /* buffered, not yet written */
    int result = chunk_relay_redirect_stderr(path);
    printf("to stdout\n"); /* line buffered: written at the newline */
    fprintf(stderr, "to stderr\n");
    _exit(result); /* no exit-time flush: only line buffering can have written the lines */
}

static int child_stdout_closed(const char* path) {
    close(STDOUT_FILENO);
    int result = chunk_relay_redirect_stderr(path); /* open() reuses descriptor 1 */
    /* Raw writes test the descriptors themselves without stdio in between. Code 20 keeps a failed
       write apart from the redirect's own result. */
    if (write(STDOUT_FILENO, "one\n", 4) != 4 || write(STDERR_FILENO, "two\n", 4) != 4) {
        return 20;
    }
    return result;
}

static void redirect_into_missing_folder(void) {
    char path[256], piped[256];
    join_path(path, sizeof path, "absent/folder/log.txt");
    CHECK(run_child(child_missing_folder, path, piped, sizeof piped) == 0);
    CHECK(strstr(piped, "out still here\n") != NULL);
    CHECK(strstr(piped, "err still here\n") != NULL);
    /* The failed redirect must not have created the folders or the file on its way. */
    CHECK(access(path, F_OK) != 0);
    check_case_done("redirect into a missing folder");
}

static void redirect_appends_and_creates(void) {
    char existing[256], fresh[256], piped[256], content[256];
    join_path(existing, sizeof existing, "existing.log");
    /* Old content goes in first, so the comparison below can tell appending from truncating. */
    int fd = open(existing, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CHECK(fd >= 0 && write(fd, "kept\n", 5) == 5);
    close(fd);

    CHECK(run_child(child_redirect, existing, piped, sizeof piped) == 0);
    read_file(existing, content, sizeof content);
    CHECK(strcmp(content, "kept\nto stdout\nto stderr\n") == 0);
    CHECK(strcmp(piped, "before") == 0);

    join_path(fresh, sizeof fresh, "fresh.log");
    CHECK(run_child(child_redirect, fresh, piped, sizeof piped) == 0);
    struct stat st;
    /* st_mode also carries the file type; the mask leaves the permission bits. */
    CHECK(stat(fresh, &st) == 0 && (st.st_mode & 0777) == 0644);
    read_file(fresh, content, sizeof content);
    CHECK(strcmp(content, "to stdout\nto stderr\n") == 0);
    check_case_done("redirect appends and creates 0644");
}

static void redirect_with_stdout_closed(void) {
    char path[256], piped[256], content[256];
    join_path(path, sizeof path, "closed.log");
    CHECK(run_child(child_stdout_closed, path, piped, sizeof piped) == 0);
    read_file(path, content, sizeof content);
    CHECK(strcmp(content, "one\ntwo\n") == 0);
    check_case_done("redirect with stdout closed");
}

static void load_global_failures(void) {
    char path[256];
    join_path(path, sizeof path, "libDoesNotExist.so");
    CHECK(chunk_relay_load_global(path) == NULL);
    CHECK(chunk_relay_load_global(NULL) == NULL);
    CHECK(chunk_relay_redirect_stderr(NULL) == 1);
    check_case_done("load_global failures");
}

/* The receiver owns both strings, so even one that ignores them has to free them. */
static void noop_receiver(void* user_data, char* text, uint8_t is_final, char* error) {
    (void)user_data, (void)is_final;
    chunk_relay_free_string(text);
    chunk_relay_free_string(error);
}

static void create_rejects_missing_arguments(void) {
    CHECK(chunk_relay_create(noop_receiver, NULL, NULL) == NULL);
    /* Any non-null value will do; it is never called. It shows that a refused create clears the
       slot, so a caller cannot go on with an old pointer. */
    chunk_relay_trampoline slot = (chunk_relay_trampoline)noop_receiver; /* stale value */
    CHECK(chunk_relay_create(NULL, NULL, &slot) == NULL);
    CHECK(slot == NULL);
    check_case_done("create rejects missing arguments");
}

int main(void) {
    if (mkdtemp(work_dir) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    redirect_into_missing_folder();
    redirect_appends_and_creates();
    redirect_with_stdout_closed();
    load_global_failures();
    create_rejects_missing_arguments();

    char path[256];
    /* rmdir removes only an empty folder, so a case that creates another file needs its name here. */
    const char* names[] = {"existing.log", "fresh.log", "closed.log"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        join_path(path, sizeof path, names[i]);
        unlink(path);
    }
    rmdir(work_dir);
    return check_finish("relay_streams");
}
