def run_group(args, checks, skip):
    raise skip("todo")
