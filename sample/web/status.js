// Shows the state of the build queue on the status page.

const POLL_MS = 2000;

export function render(jobs) {
  const list = document.getElementById("jobs");
  list.textContent = "";
  for (const job of jobs) {
    const item = document.createElement("li");
    item.textContent = `#${job.id} ${job.state}`;
    list.appendChild(item);
  }
}

export function poll(url) {
  // FIXME: stop polling when the page is hidden
  setInterval(async () => render(await (await fetch(url)).json()), POLL_MS);
}
