/*
 * The peers' commands: lines read from standard input as they come, each
 * handed to the peer's own command procedure; the peer ends with its input.
 */
#ifndef ZARVEX_TESTS_PEERS_LINE_INPUT_H
#define ZARVEX_TESTS_PEERS_LINE_INPUT_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char zv_line[8192];
static size_t zv_used;

/* Reads what `fd` has and runs every whole line received so far. */
static void ZvReadCommands(int fd, void (*command)(char *)) {
    ssize_t n;
    char *nl;
    n = read(fd, zv_line + zv_used, sizeof zv_line - 1 - zv_used);
    if (n <= 0) exit(0);
    zv_used += (size_t)n;
    zv_line[zv_used] = '\0';
    while ((nl = strchr(zv_line, '\n')) != NULL) {
        *nl = '\0';
        command(zv_line);
        memmove(zv_line, nl + 1, zv_used - (size_t)(nl + 1 - zv_line) + 1);
        zv_used -= (size_t)(nl + 1 - zv_line);
    }
}

#endif
