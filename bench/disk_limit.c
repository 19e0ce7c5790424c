/* What the disk allows a run: the least I/O that leaves the board as a run
 * leaves it, done as fast as the host can. Reads a plan on stdin, one step a
 * line, and does the steps in this order:
 *
 *   R PATH        read PATH once, in 1 MiB blocks (every listing the run reads)
 *   L PATH        a hard link PATH.BAK to PATH, replacing an old one (a backup)
 *   W PATH SIZE   write SIZE bytes over PATH in place (the small outputs)
 *   P PATH SIZE   write SIZE bytes into PATH.TMP; once all are written they
 *                 are synced on several threads, then each renamed over
 *                 PATH (the files the run replaces whole)
 *
 *   cc -O2 -pthread -o disk_limit bench/disk_limit.c
 *   disk_limit [THREADS] < PLAN     (run in the board's directory)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define BLOCK (1 << 20)

static char block[BLOCK];

struct replaced {
  char *path;
  int fd;
};
static struct replaced *replaced;
static size_t replaced_count, next_sync;
static pthread_mutex_t sync_lock = PTHREAD_MUTEX_INITIALIZER;

static void die(const char *what, const char *path) {
  fprintf(stderr, "disk_limit: %s %s: %s\n", what, path, strerror(errno));
  exit(1);
}

/* Opens path for writing; a missing folder (a first run's header files'
 * folders) is made first, as the run makes it. */
static int open_output(const char *path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd >= 0 || errno != ENOENT) return fd;
  char parent[8192];
  snprintf(parent, sizeof parent, "%s", path);
  char *slash = strrchr(parent, '/');
  if (slash == NULL) return fd;
  *slash = 0;
  if (mkdir(parent, 0777) != 0 && errno != EEXIST) return -1;
  return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

static void write_all(int fd, long long size, const char *path) {
  while (size > 0) {
    size_t n = size > BLOCK ? BLOCK : (size_t)size;
    ssize_t w = write(fd, block, n);
    if (w <= 0) die("write", path);
    size -= w;
  }
}

static void *syncer(void *unused) {
  (void)unused;
  for (;;) {
    pthread_mutex_lock(&sync_lock);
    size_t i = next_sync++;
    pthread_mutex_unlock(&sync_lock);
    if (i >= replaced_count) return NULL;
    if (fdatasync(replaced[i].fd) != 0) die("sync", replaced[i].path);
  }
}

int main(int argc, char **argv) {
  int threads = argc > 1 ? atoi(argv[1]) : 8;
  if (threads < 1) threads = 1;
  memset(block, 'x', sizeof block);
  char line[8192];
  /* The plan in memory, one pass for each kind of step. */
  size_t count = 0, room = 1024;
  char **steps = malloc(room * sizeof *steps);
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = 0;
    if (!line[0]) continue;
    if (count == room) steps = realloc(steps, (room *= 2) * sizeof *steps);
    steps[count++] = strdup(line);
  }
  replaced = calloc(count + 1, sizeof *replaced);
  char path[8192], other[8200];
  long long size;
  for (int kind = 0; kind < 4; ++kind) {
    const char op = "RLWP"[kind];
    for (size_t i = 0; i < count; ++i) {
      if (steps[i][0] != op) continue;
      size = 0;
      if (sscanf(steps[i] + 2, "%8191s %lld", path, &size) < 1) continue;
      if (op == 'R') {
        int fd = open(path, O_RDONLY);
        if (fd < 0) die("open", path);
        while (read(fd, block, BLOCK) > 0) {
        }
        close(fd);
      } else if (op == 'L') {
        snprintf(other, sizeof other, "%s.BAK", path);
        unlink(other);
        if (link(path, other) != 0) die("link", path);
      } else if (op == 'W') {
        int fd = open_output(path);
        if (fd < 0) die("open", path);
        write_all(fd, size, path);
        close(fd);
      } else {
        snprintf(other, sizeof other, "%s.TMP", path);
        int fd = open(other, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) die("open", other);
        write_all(fd, size, other);
        replaced[replaced_count].path = strdup(path);
        replaced[replaced_count++].fd = fd;
      }
    }
  }
  pthread_t *workers = calloc((size_t)threads, sizeof *workers);
  for (int t = 0; t < threads; ++t) pthread_create(&workers[t], NULL, syncer, NULL);
  for (int t = 0; t < threads; ++t) pthread_join(workers[t], NULL);
  for (size_t i = 0; i < replaced_count; ++i) {
    close(replaced[i].fd);
    snprintf(other, sizeof other, "%s.TMP", replaced[i].path);
    if (rename(other, replaced[i].path) != 0) die("rename", other);
  }
  return 0;
}
