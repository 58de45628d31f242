#include "queue.h"

#include <stdlib.h>

/* A ring buffer of job numbers. */

int queue_init(struct queue *q, size_t capacity) {
  q->items = malloc(capacity * sizeof *q->items);
  if (q->items == NULL) return -1;
  q->capacity = capacity;
  q->head = q->tail = 0;
  return 0;
}

int queue_push(struct queue *q, int job) {
  /* TODO: grow instead of failing when full */
  if ((q->tail + 1) % q->capacity == q->head) return -1;
  q->items[q->tail] = job;
  q->tail = (q->tail + 1) % q->capacity;
  return 0;
}

void queue_free(struct queue *q) {
  free(q->items);
  q->items = NULL;
}
