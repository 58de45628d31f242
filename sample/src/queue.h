/*
 * Declares a ring of job numbers, holding at most capacity - 1.
 */
#ifndef QUEUE_H
#define QUEUE_H

#include <stddef.h>

struct queue {
  int *items;
  size_t capacity, head, tail;
};

int queue_init(struct queue *q, size_t capacity);
int queue_push(struct queue *q, int job);
void queue_free(struct queue *q);

#endif
