#!/usr/bin/env python3
"""Four kiosks, as four kiosk driver processes, on one shared ledger of a real server.

    tst_sharedkiosks.py KIOSKDRIVER concurrency|faults|lostanswers|dailylimits

Runs beside the server of tests/support/pgserver.py (RAFFLE_TEST_PG and the commands to stop
and start it).

concurrency: four drivers land 2,000 times in all on a stock of 300 spread over the four
    prizes: exactly 300 awards, each prize's awards within its stock, every landing recorded
    once and as its driver was told; then four drivers claim the same cards at one
    wall-clock moment: each card is accepted exactly once.
faults: the server is crashed (stop -m immediate) and later shut down (-m fast) while four
    drivers land without a pause, and started again each time: every landing a driver was
    told is committed is on the server once, as it was told, the drivers resume and finish,
    and the awards and the stock left add up to the stock at the start.
lostanswers: four drivers land through a proxy that passes every tenth COMMIT on to the
    server and then drops the connection before the answer comes back: each such landing is
    found committed on a new connection, and told so, with nothing counted twice. After every
    third such drop the proxy turns new connections away for longer than a kiosk waits to
    look the landing up: that landing's turn is given back, and once the proxy lets the
    driver in again the server's award of it is voided, so that every award on the server
    was told to its driver.
dailylimits: four drivers land 1,200 times in all on four prizes of ample stock, three of
    them under a daily limit: each limited prize is awarded exactly its limit, never more,
    however the landings of the four kiosks interleave; the one without a limit takes the
    rest of its landings.
"""

import bisect
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

KIOSKS = ["k1", "k2", "k3", "k4"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def psql(sql):
    result = subprocess.run(
        [os.environ["RAFFLE_TEST_PSQL"], "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", os.environ["RAFFLE_TEST_PG"],
         "-c", sql],
        check=True, stdout=subprocess.PIPE, text=True)
    return [line.split("|") for line in result.stdout.splitlines() if line]


def harness(variable):
    subprocess.run(os.environ[variable], shell=True, check=True, stdout=subprocess.DEVNULL)


def driver(executable, folder, kiosk, *arguments, connection=None):
    log = os.path.join(folder, kiosk + ".log")
    command = [executable, "--connection", connection or os.environ["RAFFLE_TEST_PG"], "--kiosk", kiosk, "--log", log]
    return subprocess.Popen(command + [str(argument) for argument in arguments]), log


def finish(processes, timeout):
    deadline = time.monotonic() + timeout
    for process in processes:
        try:
            process.wait(max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return [process.returncode for process in processes]


def read_log(path):
    try:
        with open(path) as log:
            return [line.split() for line in log if line.strip()]
    except FileNotFoundError:
        return []


def landings(logs):
    """Every landing line of the kiosks' logs, with the card that names it on the server."""
    lines = []
    for kiosk, path in logs.items():
        for words in read_log(path):
            if words[0] == "landing":
                lines.append({"card": f"{kiosk}-{words[1]}", "landed": int(words[2]), "committed": words[3] == "committed",
                              "slot": int(words[4]) if words[3] == "committed" else None,
                              "left": int(words[5]) if words[3] == "committed" else None,
                              "winners": int(words[6]) if words[3] == "committed" else None,
                              "asked": int(words[7]) if words[3] == "committed" else None,
                              "answered": int(words[8]) if words[3] == "committed" else None})
    return lines


def apply(executable, folder, stocks, limits=None):
    arguments = ["--apply", ",".join(str(stock) for stock in stocks)]
    if limits:
        arguments += ["--limits", ",".join(str(limit) if limit is not None else "-" for limit in limits)]
    process, _ = driver(executable, folder, "operator", *arguments)
    check(finish([process], 60) == [0], "the prize table could not be applied")


def check_server(told, stocks):
    """The server against what the drivers were told and the stock at the start: every award
    it lists was told committed to its driver, as it was told. A landing whose answer was lost
    and whose fate its driver could not learn in time was given back to the participant; if
    the server had committed it after all, it is voided ("未公布"), its stock back."""
    rows = psql("SELECT card, slot, stock_left, coalesce(void_reason, '') FROM landings")
    on_server = {}
    voided = {}
    for card, slot, left, reason in rows:
        check(card not in on_server and card not in voided, f"landing {card} is on the server twice")
        if reason:
            voided[card] = reason
        else:
            on_server[card] = (int(slot) if slot else 0, int(left) if left else None)

    committed = [line for line in told if line["committed"]]
    for line in committed:
        found = on_server.get(line["card"])
        check(found is not None, f"landing {line['card']}, told committed, is not on the server")
        if found is not None:
            expected = (line["slot"], line["left"] if line["slot"] else None)
            check(found == expected, f"landing {line['card']}: told {expected}, the server holds {found}")
    unknown = set(on_server) - {line["card"] for line in committed}
    check(not unknown, f"{len(unknown)} landings on the server were never told committed")
    check(all(reason == "未公布" for reason in voided.values()), f"voided for other reasons: {set(voided.values())}")
    given_back = sum(1 for line in told if not line["committed"])
    print(f"turns given back: {given_back}; of them committed by the server and voided: {len(voided)}")

    prizes = {int(slot): int(stock) for slot, stock in psql("SELECT slot, stock FROM event_prizes")}
    for slot, start in enumerate(stocks, 1):
        lefts = sorted(left for (s, left) in on_server.values() if s == slot)
        awards = len(lefts)
        check(awards <= start and prizes[slot] >= 0, f"slot {slot}: {awards} awards of a stock of {start}")
        check(awards + prizes[slot] == start,
              f"slot {slot}: {awards} awards and {prizes[slot]} left make no {start}")
        # Each award of a prize took the stock from a different count: none was counted twice.
        # A void puts a unit back, which a later award takes again.
        if not voided:
            check(lefts == list(range(prizes[slot], start)), f"slot {slot}: the awards' stock left is {lefts[:10]}...")
    winners = int(psql("SELECT coalesce(sum(winners), 0) FROM kiosk_winners WHERE event_id = "
                       "(SELECT max(id) FROM events WHERE closed_at IS NULL)")[0][0])
    check(winners == sum(1 for (slot, _) in on_server.values() if slot), "the winner count is not the awards'")
    if not voided:
        check_told_counts(committed)
    return on_server, voided


def check_told_counts(committed):
    """Each landing was told the event's awards as the server saw them while it landed: at
    least every award answered before it was asked, and itself when it won; at most every
    award asked before it was answered. Kiosks landing at once may be told the same count."""
    awards = [line for line in committed if line["slot"]]
    answered = sorted(line["answered"] for line in awards)
    asked = sorted(line["asked"] for line in awards)
    wrong = []
    for line in committed:
        least = bisect.bisect_left(answered, line["asked"]) + (1 if line["slot"] else 0)
        most = bisect.bisect_left(asked, line["answered"])
        if not least <= line["winners"] <= most:
            wrong.append(f"{line['card']} told {line['winners']}, not within {least}..{most}")
    check(not wrong, f"{len(wrong)} landings told a wrong winner count: {wrong[:5]}")


def concurrency(executable, folder):
    stocks = [120, 90, 60, 30]
    apply(executable, folder, stocks)
    started = time.monotonic()
    runs = [driver(executable, folder, kiosk, "--landings", 500, "--seed", seed)
            for seed, kiosk in enumerate(KIOSKS, 1)]
    check(finish([process for process, _ in runs], 120) == [0] * 4, "a driver did not finish its landings")
    print(f"2000 landings by four kiosks in {time.monotonic() - started:.1f} s")
    told = landings({kiosk: log for kiosk, (_, log) in zip(KIOSKS, runs)})
    check(sum(1 for line in told if line["committed"]) == 2000, "not every landing was committed")
    on_server, _ = check_server(told, stocks)
    check(len(on_server) == 2000, f"{len(on_server)} landings on the server, not 2000")
    check(sum(1 for (slot, _) in on_server.values() if slot) == 300, "not exactly 300 awards")

    # The same cards at one moment from four kiosks.
    cards = [f"88{number:04d}" for number in range(20)]
    moment = int(time.time() * 1000) + 3000
    claimers = [driver(executable, folder, "claim-" + kiosk, "--claim", ",".join(cards), "--at", moment)
                for kiosk in KIOSKS]
    check(finish([process for process, _ in claimers], 60) == [0] * 4, "a claiming driver failed")
    answers = {card: [] for card in cards}
    for kiosk, (_, log) in zip(KIOSKS, claimers):
        for words in read_log(log):
            if words[0] == "claim":
                answers[words[1]].append((words[2], "claim-" + kiosk))
    recorded = dict(psql("SELECT card, kiosk FROM daily_cards"))
    for card, said in answers.items():
        accepted = [kiosk for answer, kiosk in said if answer == "accepted"]
        check(len(said) == 4 and len(accepted) == 1, f"card {card}: {said}")
        check(recorded.get(card) in accepted, f"card {card} is recorded for {recorded.get(card)}, accepted by {accepted}")
        check(sorted(answer for answer, _ in said) == ["accepted"] + ["already-played"] * 3, f"card {card}: {said}")


def dailylimits(executable, folder):
    stocks = [1000, 1000, 1000, 1000]
    limits = [3, 20, 60, None]
    apply(executable, folder, stocks, limits)
    runs = [driver(executable, folder, kiosk, "--landings", 300, "--seed", seed)
            for seed, kiosk in enumerate(KIOSKS, 1)]
    check(finish([process for process, _ in runs], 120) == [0] * 4, "a driver did not finish its landings")
    told = landings({kiosk: log for kiosk, (_, log) in zip(KIOSKS, runs)})
    on_server, _ = check_server(told, stocks)
    for slot, limit in enumerate(limits, 1):
        landed = sum(1 for line in told if line["committed"] and line["landed"] == slot)
        awards = sum(1 for (s, _) in on_server.values() if s == slot)
        expected = landed if limit is None else min(limit, landed)
        check(awards == expected, f"slot {slot}: {awards} awards of {landed} landings under a limit of {limit}")
    held = psql("SELECT count(*) FROM landings WHERE slot IS NULL")[0][0]
    print(f"landings held back by a limit: {held}")


def wait_for_committed(logs, count, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if sum(1 for line in landings(logs) if line["committed"]) >= count:
            return True
        time.sleep(0.05)
    return False


def faults(executable, folder):
    stocks = [2000, 2000, 2000, 2000]
    apply(executable, folder, stocks)
    runs = [driver(executable, folder, kiosk, "--landings", 400, "--seed", seed, "--give-up", 60)
            for seed, kiosk in enumerate(KIOSKS, 1)]
    logs = {kiosk: log for kiosk, (_, log) in zip(KIOSKS, runs)}
    for stop, after in (("RAFFLE_TEST_PG_CRASH", 300), ("RAFFLE_TEST_PG_STOP", 900)):
        check(wait_for_committed(logs, after, 60), f"the drivers did not reach {after} landings")
        harness(stop)
        time.sleep(0.5)
        harness("RAFFLE_TEST_PG_START")
    check(finish([process for process, _ in runs], 120) == [0] * 4, "a driver did not resume and finish")
    told = landings(logs)
    check(sum(1 for line in told if line["committed"]) == 1600, "not every driver finished its landings")
    check_server(told, stocks)


class AnswerDropper(threading.Thread):
    """A TCP proxy in front of the server's socket that passes every `every`-th COMMIT on to
    the server, gives it time to commit, and closes both connections before the answer
    comes back: the kiosk sees its COMMIT's answer lost."""

    COMMIT = b"Q\x00\x00\x00\x0bCOMMIT\x00"  # the simple query message libpq sends

    def __init__(self, server_socket, every, shut_every=0, shut_seconds=0.0):
        super().__init__(daemon=True)
        self.server_socket = server_socket
        self.every = every
        self.shut_every = shut_every
        self.shut_seconds = shut_seconds
        self.shut_until = 0.0
        self.commits = 0
        self.dropped = 0
        self.lock = threading.Lock()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]

    def run(self):
        while True:
            client, _ = self.listener.accept()
            with self.lock:
                shut = time.monotonic() < self.shut_until
            if shut:
                self.close(client)
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server_socket)
            # Set once a COMMIT is to lose its answer: from then on nothing goes back.
            dropping = threading.Event()
            threading.Thread(target=self.up, args=(client, server, dropping), daemon=True).start()
            threading.Thread(target=self.down, args=(client, server, dropping), daemon=True).start()

    @staticmethod
    def close(*sockets):
        for end in sockets:
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

    def up(self, client, server, dropping):
        try:
            while data := client.recv(65536):
                drop = False
                if self.COMMIT in data:
                    with self.lock:
                        self.commits += 1
                        drop = self.commits % self.every == 0
                if drop:
                    dropping.set()
                server.sendall(data)
                if drop:
                    time.sleep(0.3)
                    with self.lock:
                        self.dropped += 1
                        if self.shut_every and self.dropped % self.shut_every == 0:
                            self.shut_until = time.monotonic() + self.shut_seconds
                    break
        except OSError:
            pass
        self.close(client, server)

    def down(self, client, server, dropping):
        try:
            while data := server.recv(65536):
                if dropping.is_set():
                    break
                client.sendall(data)
        except OSError:
            pass


def lostanswers(executable, folder):
    stocks = [100, 100, 100, 100]
    apply(executable, folder, stocks)
    settings = dict(item.split("=", 1) for item in os.environ["RAFFLE_TEST_PG"].split())
    # Longer than a kiosk looks a lost landing up (1.5 s), shorter than a driver gives up.
    proxy = AnswerDropper(os.path.join(settings["host"], ".s.PGSQL." + settings["port"]), 10, 3, 2.5)
    proxy.start()
    through_proxy = f"host=127.0.0.1 port={proxy.port} dbname={settings['dbname']} user={settings['user']}"
    runs = [driver(executable, folder, kiosk, "--landings", 60, "--seed", seed, "--give-up", 60,
                   connection=through_proxy)
            for seed, kiosk in enumerate(KIOSKS, 1)]
    check(finish([process for process, _ in runs], 180) == [0] * 4, "a driver did not finish its landings")
    told = landings({kiosk: log for kiosk, (_, log) in zip(KIOSKS, runs)})
    print(f"answers dropped: {proxy.dropped} of {proxy.commits} commits")
    check(proxy.dropped >= 10, f"only {proxy.dropped} answers were dropped")
    committed = [line for line in told if line["committed"]]
    check(len(committed) == 240, f"{len(committed)} landings told committed, not 240")
    given_back = len(told) - len(committed)
    check(given_back >= 1, "no landing's fate was left in doubt")
    _, voided = check_server(told, stocks)
    check(len(voided) <= given_back, f"{len(voided)} voided beyond {given_back} turns given back")


def main(argv):
    if len(argv) != 3 or argv[2] not in ("concurrency", "faults", "lostanswers", "dailylimits"):
        print(__doc__, file=sys.stderr)
        return 2
    if "RAFFLE_TEST_PG" not in os.environ:
        print("SKIP: needs the server of tests/support/pgserver.py")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        started = time.monotonic()
        {"concurrency": concurrency, "faults": faults, "lostanswers": lostanswers,
         "dailylimits": dailylimits}[argv[2]](argv[1], folder)
        print(f"{argv[2]}: {time.monotonic() - started:.1f} s, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
