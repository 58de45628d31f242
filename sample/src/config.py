"""Reads the settings file of a small build tool."""

import os

DEFAULT_JOBS = 4


def load(path):
    # TODO: accept a directory and look for settings.ini inside it
    settings = {"jobs": DEFAULT_JOBS}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.partition("=")
            settings[key.strip()] = value.strip()
    return settings


def jobs(settings):
    # FIXME: a non-numeric value raises instead of falling back
    return int(settings.get("jobs", DEFAULT_JOBS)) or os.cpu_count()
