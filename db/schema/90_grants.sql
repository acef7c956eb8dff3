-- The program's role reads and writes every table, numbers rows through the identity
-- sequences and calls the server functions. It creates nothing.
grant usage on schema public, root, funkcije to tovik;
do $$ begin
    execute format('grant usage on schema posl%s to tovik', to_char(current_date, 'YYYY'));
end $$;
grant select, insert, update, delete on all tables in schema public, root to tovik;
grant usage, select on all sequences in schema public, root to tovik;
grant execute on all functions in schema funkcije to tovik;
