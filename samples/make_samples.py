#!/usr/bin/env python3
"""Makes the CSV files of the sample data sets (made-up data, fixed seed).

The CSV files are committed; this script only records how they were made.
Run from this folder: python3 make_samples.py
"""
import math
import random

rng = random.Random(19850301)


def write(name, rows):
    with open(name, "w", newline="") as f:
        for row in rows:
            f.write(",".join(str(c) for c in row) + "\n")


def fmt(x, d):
    return f"{x:.{d}f}"


# Towns: three kinds of place (cities, suburbs, villages), for clustering cases.
towns = [
    ("Ashford", 0), ("Bramley", 1), ("Carston", 2), ("Dunmore", 0), ("Elmwick", 1),
    ("Farleigh", 2), ("Glenby", 1), ("Hollow", 2), ("Irvington", 0), ("Jasper", 1),
    ("Kelso", 2), ("Langdon", 0), ("Milford", 1), ("Northam", 2), ("Oxley", 1),
]
centre = [  # population (thousands), income, unemployment %, green %, median age
    (420, 31, 9.5, 12, 34),
    (60, 44, 4.5, 30, 39),
    (6, 27, 6.5, 70, 47),
]
spread = (90, 3, 1.2, 5, 2.5)
rows = [["town", "POPULAT=Population in thousands", "INCOME=Median household income",
         "UNEMPL=Unemployment rate", "GREEN=Share of green space", "AGE=Median age"]]
for i, (name, kind) in enumerate(towns):
    c = centre[kind]
    values = [max(1.0, rng.gauss(c[0], spread[0] * (1 if kind == 0 else 0.15 if kind == 1 else 0.02)))]
    values += [rng.gauss(c[k], spread[k]) for k in range(1, 5)]
    cells = [fmt(values[0], 0), fmt(values[1], 1), fmt(values[2], 1), fmt(values[3], 0), fmt(values[4], 1)]
    if i == 7:
        cells[2] = ""  # one unknown unemployment rate
    rows.append([name] + cells)
write("towns.csv", rows)

# Survey: six Likert items (1-5) on one attitude, item 4 worded the other way.
statements = ["I enjoy my work", "My work is interesting", "I look forward to Mondays",
              "I often think of leaving", "I would recommend my job", "My work gives me energy"]
rows = [[f"ITEM{k + 1}={s}" for k, s in enumerate(statements)]]
for person in range(40):
    trait = rng.gauss(0, 1)
    cells = []
    for k in range(6):
        loading = 0.8 if k != 2 else 0.5
        x = loading * trait + rng.gauss(0, 0.6)
        if k == 3:
            x = -x
        cells.append(str(min(5, max(1, round(3 + 1.2 * x)))))
    if person == 11:
        cells[2] = ""
    if person == 27:
        cells[5] = ""
    rows.append(cells)
write("survey.csv", rows)
write("survey_labels.csv", [
    ["variable", "value", "label", "long label"],
    ["ITEM1", 1, "disagree", "Strongly disagree"],
    ["ITEM1", 2, "rather n", "Rather disagree"],
    ["ITEM1", 3, "neutral", "Neither agree nor disagree"],
    ["ITEM1", 4, "rather y", "Rather agree"],
    ["ITEM1", 5, "agree", "Strongly agree"],
] + [[f"ITEM{k}", "=ITEM1"] for k in range(2, 7)])

# Fitness: a body set and an exercise set, for canonical analysis.
rows = [["WEIGHT", "WAIST", "PULSE", "CHINS", "SITUPS", "JUMPS"]]
for _ in range(30):
    size = rng.gauss(0, 1)
    fit = -0.6 * size + rng.gauss(0, 0.8)
    weight = 180 + 22 * size + rng.gauss(0, 6)
    waist = 35 + 3 * size + rng.gauss(0, 1)
    pulse = 56 - 4 * fit + rng.gauss(0, 5)
    chins = max(0, 9 + 4 * fit + rng.gauss(0, 2))
    situps = max(0, 140 + 50 * fit + rng.gauss(0, 25))
    jumps = max(0, 70 + 20 * fit + rng.gauss(0, 25))
    rows.append([fmt(weight, 0), fmt(waist, 1), fmt(pulse, 0), fmt(chins, 0), fmt(situps, 0), fmt(jumps, 0)])
write("fitness.csv", rows)

# Sales: monthly advertising and sales, with sales following advertising over
# the next three months, for the distributed lag module.
weights = [0.8, 1.2, 1.0, 0.5]
advert = [round(20 + 8 * math.sin(t / 3.0) + rng.gauss(0, 4), 1) for t in range(48)]
rows = [["MONTH", "ADVERT=Advertising spend", "SALES=Units sold"]]
for t in range(48):
    s = 50 + sum(w * advert[t - k] for k, w in enumerate(weights) if t - k >= 0) + rng.gauss(0, 3)
    rows.append([t + 1, fmt(advert[t], 1), fmt(s, 1)])
write("sales.csv", rows)

# Abilities: six tests on two factors (verbal, numerical), for factor analysis,
# with their correlation matrix (standard deviations on the diagonal).
names = ["VOCAB", "READING", "SENTENCE", "ADDITION", "COUNTING", "FIGURES"]
load = [(0.85, 0.1), (0.8, 0.15), (0.75, 0.0), (0.1, 0.8), (0.05, 0.75), (0.35, 0.5)]
rows = [names]
data = []
for _ in range(64):
    f1, f2 = rng.gauss(0, 1), rng.gauss(0, 1)
    case = []
    for a, b in load:
        u = math.sqrt(max(0.05, 1 - a * a - b * b))
        case.append(round(50 + 10 * (a * f1 + b * f2 + u * rng.gauss(0, 1)), 1))
    data.append(case)
    rows.append([fmt(x, 1) for x in case])
write("abilities.csv", rows)
n = len(data)
means = [sum(c[j] for c in data) / n for j in range(6)]
sds = [math.sqrt(sum((c[j] - means[j]) ** 2 for c in data) / (n - 1)) for j in range(6)]
rows = [names]
for i in range(6):
    row = []
    for j in range(i + 1):
        cov = sum((c[i] - means[i]) * (c[j] - means[j]) for c in data) / (n - 1)
        row.append(fmt(cov / (sds[i] * sds[j]), 6))
    rows.append(row)
rows.append(["mean"] + [fmt(m, 6) for m in means])
rows.append(["sd"] + [fmt(s, 6) for s in sds])
write("abilities_cor.csv", rows)

# Places: road-like distances between ten places laid out on a plane, for
# multidimensional scaling and for clustering a distance matrix.
places = ["ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL", "IVY", "JUNIPER"]
xy = [(rng.uniform(0, 100), rng.uniform(0, 60)) for _ in places]
rows = [places]
for i in range(10):
    rows.append([fmt(1.15 * math.dist(xy[i], xy[j]), 1) if i != j else "0" for j in range(i + 1)])
write("places.csv", rows)

# Scale: five Likert items (1-5) of one scale and a case weight, for the
# reliability module; four cells are missing (code 9).  Its own seed, so the
# files above stay as they were made.
srng = random.Random(20261227)
items = ["CALM", "FOCUS", "RESTED", "PATIENT", "CHEERFUL"]
rows = [items + ["WEIGHT"]]
missing = {(3, 1), (8, 4), (15, 0), (19, 2)}
for i in range(24):
    t = srng.gauss(0, 1)
    case = []
    for j in range(5):
        v = min(5, max(1, round(3 + 1.1 * t + 0.8 * srng.gauss(0, 1))))
        case.append(9 if (i, j) in missing else v)
    rows.append(case + [srng.choice(["1", "1", "1", "2", "0.5", "2.5", "1.5"])])
write("scale.csv", rows)

# Roots: two sets of variables that share one strong and one weak dimension,
# for the canonical module (two roots; a case missing on one value, code
# -9).  Its own seed, so the files above stay as they were made.
crng = random.Random(20261228)
rows = [["READ", "WRITE", "SPELL", "MATH", "SCIENCE"]]
for i in range(40):
    strong = crng.gauss(0, 1)
    weak = crng.gauss(0, 1)
    read = 50 + 8 * strong + 2.5 * weak + crng.gauss(0, 4)
    write_ = 50 + 7 * strong - 1.5 * weak + crng.gauss(0, 5)
    spell = 50 + 2 * strong + crng.gauss(0, 8)
    math_ = 50 + 8 * strong + crng.gauss(0, 4)
    science = 50 + 1 * strong + 3 * weak + crng.gauss(0, 7)
    case = [fmt(read, 1), fmt(write_, 1), fmt(spell, 1), fmt(math_, 1), fmt(science, 1)]
    if i == 11:
        case[2] = "-9"
    rows.append(case)
write("roots.csv", rows)
